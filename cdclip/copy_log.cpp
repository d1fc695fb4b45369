// Gathers what cdclip.log keeps of one copy and appends it.
#include "cdclip/copy_log.h"

#include <cstdio>
#include <filesystem>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/drive_readers.h"
#include "cdclip/riplog/cdclip_version.h"
#include "cdclip/riplog/disc_gaps.h"
#include "cdclip/riplog/log_file.h"

namespace tunecut::cdclip {

// Collects a copy's facts as they become known and appends them as one log entry when it ends.
// disc_opened turns the disc's part into text at once; track_selected and then verified or failed
// fill track_, which write renders last. With an empty path_ the disc is not queried and nothing
// is written.
CopyLog::CopyLog(const char* setting, int track, const std::string& wav_name)
    : path_(log_path_for(setting, wav_name)) {
  track_.number = track;
  track_.file = wav_name;
}

void CopyLog::disc_opened(Disc& disc, const std::string& device,
                          std::optional<int> read_offset_samples, bool from_drive_list) {
  if (path_.empty()) return;
  LogDisc log_disc;
  log_disc.date = log_date(std::chrono::system_clock::now());
  log_disc.version = std::string(cdclip_version);
  if (DriveReaders* drive = disc.drive_readers()) {
    log_disc.drive = drive->identity();
    log_disc.read_offset_samples = read_offset_samples;
    // A missing offset gives "none" even when from_drive_list is true.
    log_disc.read_offset_source = !read_offset_samples ? "none"
                                  : from_drive_list    ? "drive list"
                                                       : "set";
  } else {
    // The error_code form keeps a path failure from throwing; the name as given is logged instead.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(device, ec);
    log_disc.image = ec ? device : absolute.lexically_normal().string();
    log_disc.read_offset_source = "none";  // an image holds the disc's own samples
  }
  log_disc.toc = disc_toc(disc);
  log_disc.gaps = disc_gaps(disc);
  log_disc.metadata = disc.metadata();
  disc_record_ = disc_record(log_disc);
}

void CopyLog::track_selected(const TrackSpan& track) { track_.sectors = track.length_sectors; }

void CopyLog::verified(const TrackDone& done) {
  track_.copy = done.copy;
  track_.verdict = done.verdict;
  track_.elapsed_seconds = done.elapsed_seconds;
  track_.failure.clear();
  write();
}

void CopyLog::failed(const std::string& reason, std::int64_t suspect_sectors) {
  track_.failure = reason;
  if (suspect_sectors > 0) track_.suspect_sectors = suspect_sectors;
  // Unset when the failure came before copy_started; elapsed_seconds then stays as it was.
  if (started_)
    track_.elapsed_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *started_).count();
  write();
}

void CopyLog::write() {
  // Without a disc record, as when the disc never opened, a failure leaves no entry; written_
  // makes the first outcome stand.
  if (path_.empty() || disc_record_.empty() || written_) return;
  // Set before the append, so a later call does not retry one that failed.
  written_ = true;
  track_.date = log_date(std::chrono::system_clock::now());
  const std::string error = append_to_log(path_, disc_record_, track_record(track_));
  if (!error.empty()) std::fprintf(stderr, "cdclip: warning: log not written: %s\n", error.c_str());
}

}  // namespace tunecut::cdclip
