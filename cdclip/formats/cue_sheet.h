// A cue sheet read into what a disc image is made of: its data files in order, and its
// tracks with their index points, each a sector within one of those files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdclip/disc/disc_metadata.h"

namespace tunecut::cdclip {

// A sector within the sheet's n-th data file.
struct CuePosition {
  int file = 0;
  std::int32_t sector = 0;
  auto operator<=>(const CuePosition&) const = default;
};

struct CueFile {
  std::string name;  // as the FILE line gives it, quotes removed
  std::string type;  // its file type, upper-cased: BINARY, MOTOROLA, WAVE, MP3, AIFF...
  int line = 0;
};

struct CueTrack {
  int number = 0;        // as the TRACK line gives it
  std::string mode;      // upper-cased: AUDIO, MODE1/2352...
  int sector_bytes = 0;  // the bytes of one of its sectors in its data file; 0 for a data
                         // track of no known size (MODEx/2xxx)
  bool is_audio = true;
  std::optional<CuePosition> pregap;  // INDEX 00
  CuePosition start;                  // INDEX 01
  // A data track that the image left out: the sheet gives it no INDEX 01, and start is
  // where its INDEX 00 lies, the end of the audio before it.
  bool left_out = false;
  // A data track that no data file holds, as cdclip writes the sheet of a rip: a line
  // 'REM DATA TRACK nn mm:ss:ff' between the tracks, its length on the disc. It has no
  // index; start is where the sheet stood.
  std::int32_t absent_sectors = 0;
  std::int32_t silent_pregap = 0;   // PREGAP: disc sectors of silence the image lacks
  std::int32_t silent_postgap = 0;  // POSTGAP
  bool opens_session = false;       // REM SESSION 02 (or later) stands before it
  int line = 0;
};

struct CueSheet {
  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;  // in the sheet's order; their numbers rise
  // CATALOG, TITLE, PERFORMER, SONGWRITER and REM before the first track; per track
  // ISRC, FLAGS (PRE, DCP), TITLE, PERFORMER and SONGWRITER.
  DiscMetadata metadata;
};

// Reads a cue sheet's text. Keywords in any ASCII case, CR LF or LF line ends, a UTF-8
// byte order mark; the disc's metadata is kept as the sheet gives it, a CATALOG of other
// than 13 digits or an ISRC of other than 12 letters and digits left out, and other lines
// (CDTEXTFILE, SCMS...) are checked no further. The file type WAV is WAVE; a data track of
// the mode MODEx/2xxx may stand last with no INDEX 01 (a data track left out of the
// image); 'REM DATA TRACK nn mm:ss:ff' is a data track of that length in no data file,
// where it stands among the tracks. A CdclipFailure beginning "the cue sheet `name`" and giving the
// line when the sheet says something cdclip cannot follow.
CueSheet read_cue_sheet(std::string_view text, const std::string& name);

// True for a name that ends in ".cue" in any case.
bool has_cue_ending(std::string_view path);

}  // namespace tunecut::cdclip
