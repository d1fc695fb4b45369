// A cue sheet's disc: the tracks of the sheet, read from its data files. A track runs from
// its INDEX 01 to the next track's INDEX 01 in the order of the disc, across the end of a
// data file if need be, so a pregap (INDEX 00) belongs to the track before it, as on the
// disc; the last track runs to the end of the last file. PREGAP and POSTGAP silence takes
// disc sectors that no copy holds, and a data track after the audio opens a second session
// (disc/disc_addresses.h). Track numbers are the sheet's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdclip/disc/disc.h"
#include "cdclip/formats/cue_sheet.h"

namespace tunecut::cdclip {

// What the layout needs of a data file.
struct CueFileSize {
  std::string name;               // the file's path, for reasons
  std::uint64_t bytes = 0;        // of audio or raw sectors
  bool holds_raw_sectors = true;  // false: audio only (WAVE, FLAC), in sectors of 2352 bytes
};

// A stretch of a track in one data file.
struct CuePiece {
  int file = 0;
  std::int64_t first_sector = 0;  // within the file
  std::int32_t sectors = 0;
  bool reaches_file_end = false;  // the piece ends where the file ends
};

struct CueTrackLayout {
  TrackSpan span;
  int sector_bytes = 0;
  std::vector<CuePiece> pieces;
  std::int32_t held_pregap = 0;  // sectors of its INDEX 00 at the end of the track before's span
  // Why the files do not hold the whole track, as far as their sizes tell; empty when
  // they do.
  std::string missing;
};

struct CueLayout {
  std::vector<CueTrackLayout> tracks;
  std::int32_t lead_out_sector = 0;
  // Hidden track one: the audio that the files hold before track 1's INDEX 01, as a track
  // numbered 0 that ends where track 1 begins; no sectors when there is none.
  CueTrackLayout hidden;
};

// The tracks of `sheet` over data files of the sizes given (one for each of its files); a
// CdclipFailure when the sheet cannot be laid out (a file of sectors of different sizes, a
// disc too long).
CueLayout lay_out_cue_sheet(const CueSheet& sheet, const std::vector<CueFileSize>& files);

// Opens the cue sheet `path` and every data file it names (relative names from the sheet's
// folder); a CdclipFailure with the reason when one cannot be opened or read.
std::unique_ptr<Disc> open_cue_disc(const std::string& path);

}  // namespace tunecut::cdclip
