// The verified copy of a track from a drive.
#include "cdclip/copy/secure_copy.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/copy/secure_read.h"
#include "cdclip/formats/wav_header.h"

namespace tunecut::cdclip {
namespace {

// A run of this many sectors whose two clean reads differ is a stream that slipped, not
// a scratch.
constexpr std::int32_t unsteady_run_sectors = 16;
// Tries of the two passes with paranoia's overlap checks. Paranoia aligns its output with
// the first read it makes after a start, so a pass whose first read slipped is shifted
// as a whole; another try starts afresh.
constexpr int corrected_tries = 4;

std::string offset_text(int samples) {
  return (samples > 0 ? "+" : "") + std::to_string(samples);
}

// 'm:ss.cc' into the track.
std::string track_time(std::int32_t index) {
  const std::int64_t centis = static_cast<std::int64_t>(index) * 100 / sectors_per_second;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(centis / 6000),
                static_cast<long long>(centis / 100 % 60), static_cast<long long>(centis % 100));
  return text;
}

std::string suspects_text(const TrackSpan& track, const TrackWindow& window,
                          const std::vector<std::int32_t>& suspects, const std::string& fault) {
  const std::int32_t index = suspects.front();
  std::string text = std::to_string(suspects.size()) +
                     (suspects.size() == 1 ? " suspect sector" : " suspect sectors") +
                     " in track " + std::to_string(track.number) + ", the first at sector " +
                     std::to_string(track.first_sector + index) + " (" + track_time(index) +
                     " into the track";
  if (window.read_offset_samples != 0)
    text += ", read from sector " + std::to_string(disc_sector_of(window, index));
  text += ")";
  if (!fault.empty()) text += " (" + fault + ")";
  return text;
}

}  // namespace

std::chrono::seconds time_limit_for(std::int32_t length_sectors) {
  return std::chrono::seconds(300 + 3 * static_cast<std::int64_t>(length_sectors) / sectors_per_second);
}

bool stream_holds_steady(SectorReader& reader, std::int32_t first_sector,
                         std::int32_t length_sectors) {
  constexpr std::int32_t span = 24;
  if (length_sectors < 3 * span + 2) return true;  // too short to tell; the passes still compare
  std::vector<std::uint8_t> a(sector_bytes(span)), b(sector_bytes(span));
  std::vector<std::uint8_t> c2a(reader.gives_c2() ? span * c2_bytes_per_sector : 0), c2b(c2a.size());
  for (int probe = 0; probe < 3; ++probe) {
    const std::int32_t at = first_sector + (length_sectors - span - 1) * (2 * probe + 1) / 6;
    reader.defeat_cache(at);
    if (!reader.read(at, span, a, c2a).ok) continue;
    reader.defeat_cache(at);
    if (!reader.read(at + 1, span, b, c2b).ok) continue;
    // Sector at + 1 + k of the second read is sector k + 1 of the first. A slip moves
    // every sector of a read; bad sectors on the disc leave the others alike.
    bool any_alike = false;
    for (std::int32_t k = 0; k + 1 < span && !any_alike; ++k) {
      const auto x = std::span(a).subspan(sector_bytes(k + 1), bytes_per_sector);
      const auto y = std::span(b).subspan(sector_bytes(k), bytes_per_sector);
      any_alike = std::equal(x.begin(), x.end(), y.begin());
    }
    if (!any_alike) return false;
  }
  return true;
}

CopyResult copy_securely(DriveReaders& drive, const TrackSpan& track, const TrackPlace& place,
                         TrackFile& file, Progress& progress,
                         const std::function<int()>& stop_signal, const SecureOptions& options) {
  const std::uint64_t data_bytes = sector_bytes(track.length_sectors);
  if (data_bytes > 0xFFFFFFFFull - wav_header_bytes)
    fail("track " + std::to_string(track.number) + " is too long for a WAV file");
  file.write(wav_header(static_cast<std::uint32_t>(data_bytes)));

  const TrackWindow window{track.first_sector, track.length_sectors,
                           options.read_offset_samples.value_or(0), options.overread};
  const auto limit = options.time_limit.value_or(time_limit_for(track.length_sectors));
  PassLimits limits;
  limits.deadline = std::chrono::steady_clock::now() + limit;
  limits.stop = stop_signal;

  std::vector<SectorReader*> readers;
  SectorReader* stream = drive.stream_reader();
  if (stream && stream_holds_steady(*stream, track.first_sector, track.length_sectors))
    readers.push_back(stream);
  for (int i = 0; i < corrected_tries; ++i) readers.push_back(&drive.corrected_reader());

  const AudioSink to_file = [&](std::int32_t index, std::span<const std::uint8_t> audio) {
    file.write_at(wav_header_bytes + sector_bytes(index), audio);
  };
  auto time_out = [&](const std::string& where) {
    fail("time limit of " + std::to_string(limit.count()) + " s reached on track " +
         std::to_string(track.number) + where + "; copy not verified");
  };
  CopyResult copy;
  copy.data_bytes = data_bytes;
  auto add_notes = [&](CopyResult& done, const FirstPass& first, std::size_t r) {
    if (first.silent_samples > 0) {
      done.notes.push_back(std::to_string(first.silent_samples) +
                           " samples of the track lie outside the disc's program area for the "
                           "read offset and are silence" +
                           (first.overread_refused ? " (the drive refused to read there)"
                            : options.overread    ? ""
                                                  : " (CDCLIP_OVERREAD=1 reads them where the drive can)"));
    }
    if (readers[0] == stream && readers[r] != stream)
      done.notes.push_back("the drive's stream slipped; read again with overlap checks");
  };
  for (std::size_t r = 0; r < readers.size(); ++r) {
    SectorReader& reader = *readers[r];
    const bool last_reader = r + 1 == readers.size();
    limits.unsteady_run = unsteady_run_sectors;
    // Paranoia retries a bad sector itself before it gives its audio: fewer re-reads.
    limits.most_rereads = &reader == stream ? options.most_rereads : std::max(1, options.most_rereads / 4);
    limits.progress = [&](std::int32_t done) { progress.update(done / 2); };
    const FirstPass first = read_first_pass(reader, window, place, to_file, limits);
    if (first.ran_out_of_time) time_out(" in the first pass");
    // The database knows these sums from other copies of the disc: the first pass is the
    // disc's audio, and a second would only read it again.
    const bool confirmed = first.not_clean() == 0 && options.first_pass_confirmed &&
                           options.first_pass_confirmed(first.sums);
    if (confirmed) {
      if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};
      file.finish(wav_header_bytes + data_bytes);
      copy.sectors_asked = reader.sectors_asked();
      copy.sums = first.sums;
      copy.reader = "drive " + drive.identity() + ", read offset " + offset_text(window.read_offset_samples);
      add_notes(copy, first, r);
      return copy;
    }
    limits.progress = [&](std::int32_t done) { progress.update((track.length_sectors + done) / 2); };
    const SecondPass second = read_second_pass(reader, window, place, first, to_file, limits);
    copy.sectors_asked = reader.sectors_asked();
    auto keep_and_fail = [&](const std::string& reason) {
      std::string kept;
      if (!options.suspect_name.empty()) {
        file.finish_as(options.suspect_name, wav_header_bytes + data_bytes);
        kept = "; the unverified copy is kept as " + options.suspect_name;
      }
      fail(reason + kept);
    };
    if (second.unsteady && last_reader) {
      keep_and_fail("the drive's stream kept slipping on track " + std::to_string(track.number) +
                    " (" + std::to_string(corrected_tries) +
                    " tries with overlap checks); copy not verified");
    }
    if (second.unsteady) continue;  // the next reader, or a fresh start, corrects the slip
    if (second.ran_out_of_time) {
      keep_and_fail("time limit of " + std::to_string(limit.count()) + " s reached" +
                    (second.suspects.empty() ? " on track " + std::to_string(track.number)
                                             : ": " + suspects_text(track, window, second.suspects,
                                                                    second.first_fault)) +
                    "; copy not verified");
    }
    if (!second.suspects.empty())
      keep_and_fail("copy not verified: " +
                    suspects_text(track, window, second.suspects, second.first_fault));

    if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};
    file.finish(wav_header_bytes + data_bytes);
    copy.sums = second.sums;
    copy.test_crc32 = second.test_crc32;
    copy.reader = "drive " + drive.identity() + ", read offset " + offset_text(window.read_offset_samples);
    add_notes(copy, first, r);
    return copy;
  }
  fail("no reader");  // not reached: the last reader returns or fails
}

}  // namespace tunecut::cdclip
