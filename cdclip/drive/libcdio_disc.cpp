// Reads a CD drive or a disc image through libcdio and libcdio-paranoia.
#include "cdclip/drive/libcdio_disc.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/drive_audio.h"
#include "cdclip/drive/drive_facts.h"
#include "cdclip/drive/drive_metadata.h"
#include "cdclip/drive/drive_pregaps.h"
#include "cdclip/drive/drive_q_reads.h"
#include "cdclip/image/libcdio_files.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;

bool is_image_driver(driver_id_t id) {
  return id == DRIVER_BINCUE || id == DRIVER_CDRDAO || id == DRIVER_NRG;
}

struct CloseCdio {
  void operator()(CdIo_t* p) const { cdio_destroy(p); }
};

class LibcdioDisc final : public Disc {
 public:
  LibcdioDisc(const std::string& device, const StopCheck& stop,
              std::optional<std::string> facts_folder)
      : stop_(stop), facts_folder_(std::move(facts_folder)) {
    keep_library_messages();
    if (device.empty())
      open_default_drive();
    else
      open_named(device);

    is_image_ = is_image_driver(cdio_get_driver_id(cdio_));
    const track_t first = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
      fail(is_image_ ? with_library_message("the disc image " + name_ + " holds no tracks")
                     : "no disc in the drive " + name_);
    first_ = first;
    last_ = first + count - 1;
    if (!is_image_) {
      std::string error;
      drive_ = open_drive_audio(cdio_, name_, &error,
                                {.is_drive = true, .read_audio = {}, .stop = stop});
      if (!drive_) fail(error);
    }
  }

  int first_track() const override { return first_; }
  int last_track() const override { return last_; }
  bool is_image() const override { return is_image_; }
  // A drive's, asked once when first wanted: READ SUB-CHANNEL of each ISRC takes a drive
  // a moment, which a listing of the offset or a copy without a log need not wait for.
  DiscMetadata metadata() const override { return drive_ ? facts().metadata : DiscMetadata{}; }
  // A track's pregap lies at the end of the copy of the track before it.
  std::int32_t held_pregap_sectors(int number) const override {
    if (!drive_) return 0;
    const auto it = facts().pregaps.find(number);
    return it == facts().pregaps.end() ? 0 : it->second;
  }
  // False when the drive gave no Q sub-channel that settled its pregaps; an NRG image
  // knows of none.
  bool pregaps_known() const override { return !drive_ || facts().pregaps_known; }

  // A drive reads the program area from sector 0 on, before track 1 too.
  std::int32_t hidden_track_sectors() const override {
    if (!drive_ || first_ != 1) return 0;
    const TrackSpan one = track(1);
    return one.is_audio && one.length_sectors > 0 ? one.first_sector : 0;
  }
  DriveReaders* drive_readers() override { return drive_.get(); }

  TrackSpan track(int number) const override {
    TrackSpan span;
    span.number = number;
    const auto t = static_cast<track_t>(number);
    span.is_audio = cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO;
    lsn_t first = cdio_get_track_lsn(cdio_, t);
    lsn_t last = cdio_get_track_last_lsn(cdio_, t);
    if (drive_ && span.is_audio) {
      // Paranoia's table knows where the audio of a disc with a data session ends.
      first = drive_->track_first_sector(t);
      last = drive_->track_last_sector(t);
    }
    if (first == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < first) {
      span.length_sectors = 0;
      return span;
    }
    span.first_sector = first;
    span.length_sectors = last - first + 1;
    return span;
  }

  std::int32_t lead_out_sector() const override {
    // The table's lead-out is the end of the whole disc, a data session included.
    const lsn_t lead_out = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    return lead_out == CDIO_INVALID_LSN ? Disc::lead_out_sector() : lead_out;
  }

  bool set_speed(int speed) override {
    if (is_image_) return true;
    return drive_->set_speed(speed);
  }

  // An image's sectors as it holds them, one at a time: libcdio's NRG reader reads a run of
  // sectors straight on through the image's bytes, past the end of a track's part of the
  // file, and leaves the buffer as it was, with a warning and success, for a sector that
  // no part of the file places. Each sector must lie in the track, and a read that libcdio
  // warns about gives no audio. A drive is copied through drive_readers() alone: a plain
  // read of it would correct nothing and report no slip, so it gives nothing.
  SectorsRead read(const TrackSpan& span, std::int32_t sector, std::int32_t count,
                   std::span<std::uint8_t> out) override {
    if (!is_image_) return {0, ReadFault::unreadable, "a drive is read through its secure copy"};
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(out.size() / bytes_per_sector));
    const TrackSpan track_span = track(span.number);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t at = static_cast<std::int64_t>(sector) + i;
      if (at < track_span.first_sector ||
          at >= static_cast<std::int64_t>(track_span.first_sector) + track_span.length_sectors)
        return {i, ReadFault::unreadable, "a sector outside the track"};
      clear_library_message();
      if (cdio_read_audio_sectors(cdio_, out.data() + sector_bytes(i), sector + i, 1) !=
              DRIVER_OP_SUCCESS ||
          !last_library_message().empty())
        return {i, ReadFault::unreadable,
                last_library_message().empty() ? "the image gives no data for the sector"
                                               : last_library_message()};
    }
    return {count, ReadFault::none, {}};
  }

 private:
  void open_default_drive() {
    char* drive = cdio_get_default_device(nullptr);
    if (!drive) fail("no CD drive found (CDCLIP_DEVICE can name a drive or a disc image)");
    name_ = drive;
    cdio_free(drive);
    cdio_ = cdio_open(name_.c_str(), DRIVER_DEVICE);
    cdio_handle_.reset(cdio_);
    if (!cdio_) fail(with_library_message("cannot open the CD drive " + name_));
  }

  void open_named(const std::string& device) {
    name_ = device;
    std::error_code ec;
    const auto status = fs::status(device, ec);
    if (ec || !fs::exists(status))
      fail("cannot open " + device + ": " +
           (ec ? ec.message() : std::string("No such file or directory")));
    const bool is_drive = fs::is_block_file(status);
    if (!is_drive) check_image_files(device);
    if (!is_drive) check_libcdio_source(device, device);
    cdio_ = cdio_open(device.c_str(), DRIVER_UNKNOWN);
    cdio_handle_.reset(cdio_);
    if (!cdio_) {
      fail(with_library_message(fs::is_block_file(status)
                                    ? "cannot open the CD drive " + device
                                    : "cannot open the disc image " + device +
                                          " (cdclip reads cue sheets, TOC files and NRG images)"));
    }
  }

  // The drive's facts beyond its TOC, once: from the cache folder when kept there, else
  // asked of the drive and kept. A search for pregaps that fails leaves them unknown; the
  // copy's audio does not depend on them.
  const DriveFacts& facts() const {
    if (facts_) return *facts_;
    std::vector<TrackSpan> tracks;
    for (int number = first_; number <= last_; ++number) tracks.push_back(track(number));
    const std::string key = drive_toc_key(tracks, lead_out_sector());
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (facts_folder_) {
      if (auto kept = load_drive_facts(*facts_folder_, key, now)) return facts_.emplace(*kept);
    }
    DriveFacts asked;
    asked.metadata = read_drive_metadata(cdio_, first_, last_);
    clear_library_message();  // a drive without CD-TEXT or sub-channel data is no fault
    bool stopped = false;
    try {
      const auto reads = drive_q_reads(cdio_);
      const DrivePregaps pregaps = find_drive_pregaps(tracks, *reads, stop_);
      asked.pregaps_known = pregaps.known;
      asked.pregaps = pregaps.sectors;
      stopped = pregaps.stopped;
    } catch (const std::exception&) {  // no memory for the reads: no pregaps known
      asked.pregaps_known = false;
      asked.pregaps.clear();
    }
    clear_library_message();
    if (facts_folder_ && !stopped) store_drive_facts(*facts_folder_, key, asked, now);
    return facts_.emplace(std::move(asked));
  }

  // Destroyed in reverse order: the drive's audio, then libcdio.
  std::unique_ptr<CdIo_t, CloseCdio> cdio_handle_;
  std::unique_ptr<DriveAudio> drive_;
  CdIo_t* cdio_ = nullptr;
  std::string name_;
  bool is_image_ = false;
  StopCheck stop_;
  std::optional<std::string> facts_folder_;
  mutable std::optional<DriveFacts> facts_;
  int first_ = 1, last_ = 0;
};

}  // namespace

std::unique_ptr<Disc> open_libcdio_disc(const std::string& device, const StopCheck& stop,
                                        std::optional<std::string> facts_folder) {
  return std::make_unique<LibcdioDisc>(device, stop, std::move(facts_folder));
}

}  // namespace tunecut::cdclip
