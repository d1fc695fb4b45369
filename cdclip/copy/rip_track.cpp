// Copies one audio track sector by sector into its WAV file.
#include "cdclip/copy/rip_track.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cdclip/copy/read_size.h"
#include "cdclip/copy/wav_start.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"

namespace tunecut::cdclip {

namespace {

// The disc's track numbers for a reason: "tracks 1 to 4", "tracks 1, 5 and 7", "track 3".
std::string track_list(const Disc& disc) {
  // Track numbers may have gaps, so each number in the range is checked before it is listed.
  std::vector<int> numbers;
  for (int n = disc.first_track(); n <= disc.last_track(); ++n)
    if (disc.has_track(n)) numbers.push_back(n);
  if (numbers.empty()) return "no tracks";
  if (numbers.size() == 1) return "track " + std::to_string(numbers[0]);
  // The numbers ascend without repeats, so they are consecutive exactly when the range is as long
  // as the list: 1 to 4 gives 4 for four tracks, while 1, 5 and 7 give 7 for three.
  if (numbers.back() - numbers.front() + 1 == static_cast<int>(numbers.size()))
    return "tracks " + std::to_string(numbers.front()) + " to " + std::to_string(numbers.back());
  std::string text = "tracks ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace

// The checks run from the most basic to the most specific, so the reason names the first thing
// wrong, and the disc is asked for a track only once it is known to have it.
TrackSpan select_track(const Disc& disc, int number) {
  if (number == 0) return hidden_track(disc);
  if (!disc.has_track(number))
    fail("track " + std::to_string(number) + " is not on the disc (" + track_list(disc) + ")");
  TrackSpan track = disc.track(number);
  if (!track.is_audio) fail("track " + std::to_string(number) + " is a data track");
  if (const std::string missing = disc.missing_part(track); !missing.empty()) fail(missing);
  if (track.length_sectors <= 0) fail("track " + std::to_string(number) + " is empty");
  return track;
}

TrackSpan hidden_track(const Disc& disc) {
  const std::int32_t sectors = disc.hidden_track_sectors();
  if (sectors <= 0 || !disc.has_track(1))
    fail("track 0 is not on the disc: it has no hidden audio before track 1's index 1");
  const TrackSpan one = disc.track(1);
  // The span ends where track 1 begins: with track 1 at sector 182 and 32 hidden sectors, it
  // starts at 150.
  return TrackSpan{0, one.first_sector - sectors, sectors, true};
}

TrackPlace track_place(const Disc& disc, const TrackSpan& track) {
  TrackPlace place;
  place.total_frames =
      static_cast<std::int64_t>(track.length_sectors) * (bytes_per_sector / frame_bytes);
  int first_audio = 0, last_audio = 0;
  for (int n = disc.first_track(); n <= disc.last_track(); ++n) {
    // Data tracks are passed over, so on a disc with audio tracks 1 to 3 and data track 4, track 3
    // is the last audio track.
    if (!disc.has_track(n) || !disc.track(n).is_audio) continue;
    if (first_audio == 0) first_audio = n;
    last_audio = n;
  }
  place.first_audio = track.number == first_audio;
  place.last_audio = track.number == last_audio;
  return place;
}

CopyResult rip_track(Disc& disc, const TrackSpan& track, TrackFile& file, Progress& progress,
                     const std::function<int()>& stop_signal, const SecureOptions& options) {
  // This branch comes before the header is written because copy_securely starts the WAV file
  // itself.
  if (DriveReaders* drive = disc.drive_readers())
    return copy_securely(*drive, track, track_place(disc, track), file, progress, stop_signal,
                         options);
  const std::uint64_t data_bytes = start_wav_file(file, track);

  std::vector<std::uint8_t> buffer(sector_bytes(pass_read_sectors));
  TrackSums sums(track_place(disc, track));
  std::int32_t done = 0;
  while (done < track.length_sectors) {
    // Asked before each read, so a stop raised during a read takes effect after that read's
    // sectors are written.
    if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};
    const std::int32_t wanted = std::min(pass_read_sectors, track.length_sectors - done);
    const std::int32_t at = track.first_sector + done;
    const SectorsRead got = disc.read(track, at, wanted, buffer);
    // Keeps the reported count within the buffer and the request, whatever the disc answers.
    const std::int32_t sectors = std::clamp(got.sectors, 0, wanted);
    // Good sectors are written before the fault is looked at: a track from sector 100 with a fault
    // at 377 leaves 277 sectors in the file.
    if (sectors > 0) {
      const std::span<const std::uint8_t> audio(buffer.data(), sector_bytes(sectors));
      sums.add(audio);
      file.write(audio);
      done += sectors;
      progress.update(done);
    }
    // The first sector not delivered, since `at` is where this read began.
    const std::string where =
        "track " + std::to_string(track.number) + ", sector " + std::to_string(at + sectors);
    const std::string detail = got.detail.empty() ? "" : " (" + got.detail + ")";
    switch (got.fault) {
      case ReadFault::none:
        // A short read without a fault just continues from `done`, but one with no sectors would
        // repeat forever. The other cases need no break because fail throws.
        if (sectors == 0) fail("read error at " + where + ": the disc gave no data");
        break;
      case ReadFault::unreadable:
        fail("read error at " + where + detail);
      case ReadFault::skipped:
        fail("read error at " + where + ": correction gave up and skipped samples" + detail);
    }
  }
  // The loop ends without asking again after its last read, so a stop raised during that read is
  // caught here, before the file is finished.
  if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};
  file.finish(wav_header_bytes + data_bytes);
  CopyResult copy;
  copy.data_bytes = data_bytes;
  copy.sums = sums.sums();
  return copy;
}

}  // namespace tunecut::cdclip
