// The copy of a track from a drive that counts only when it is verified: the reader
// chosen for the drive, the first pass into the WAV file, the second pass against it,
// the read offset, the time limit, and the unverified copy kept on request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/drive_readers.h"
#include "cdclip/disc/shifted_sums.h"
#include "cdclip/disc/track_sums.h"
#include "cdclip/output/copy_result.h"
#include "cdclip/output/progress.h"
#include "cdclip/output/track_file.h"

namespace tunecut::cdclip {

// What the database says of a copy's sums.
enum class DatabaseConfirms {
  no,
  at_its_place,  // others have these sums: the audio, and where the copy has it
  // others have them with the audio shifted (another pressing): the audio, but not where
  // the copy has it, which the drive's reads must then show as without the database
  at_another_offset,
};

struct SecureOptions {
  std::optional<int> read_offset_samples;  // as CDCLIP_READ_OFFSET gives it; none: 0
  bool offset_from_drive_list = false;     // the offset came from the drive offset list
  bool overread = false;                   // CDCLIP_OVERREAD=1
  // Where the unverified copy is kept (CDCLIP_KEEP_SUSPECT=1); empty: nowhere.
  std::string suspect_name;
  // The time the copy of the track may take; none: time_limit_for(the track).
  std::optional<std::chrono::seconds> time_limit;
  int most_rereads = 16;
  // Whether another source (the AccurateRip database) vouches for these sums: for a clean
  // first pass, so that no second pass is read, or for the verified copy, whose alignment
  // the sums then prove; none: always two passes and the drive's reads show the alignment.
  // The frames give the file's audio as it stands, and the stream around the track (the
  // margins that a shift of most_shift_samples brings in, read when first asked for).
  std::function<DatabaseConfirms(const Sums&, const FrameSource&)> first_pass_confirmed;
};

// The default time limit of a track: five minutes, and three times its playing time.
std::chrono::seconds time_limit_for(std::int32_t length_sectors);

// Copies `track` into `file` and finishes it, or fails (CdclipFailure) naming the first
// suspect sector and how many there are; with a suspect name the complete but
// unverified file is kept under it first. A nonzero `stop_signal()` is a CopyStopped.
CopyResult copy_securely(DriveReaders& drive, const TrackSpan& track, const TrackPlace& place,
                         TrackFile& file, Progress& progress,
                         const std::function<int()>& stop_signal, const SecureOptions& options);

// Whether the drive's stream gives the same audio every time a span is read from the disc,
// for a few spans; a drive whose reads land at different places does not.
bool stream_holds_steady(SectorReader& reader, std::int32_t first_sector,
                         std::int32_t length_sectors);

}  // namespace tunecut::cdclip
