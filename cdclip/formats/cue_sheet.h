// A cue sheet read into what a disc image is made of: its data files in order, and its
// tracks with their index points, each a sector within one of those files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  int sector_bytes = 0;  // the bytes of one of its sectors in its data file
  bool is_audio = true;
  std::optional<CuePosition> pregap;  // INDEX 00
  CuePosition start;                  // INDEX 01
  int line = 0;
};

struct CueSheet {
  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;  // in the sheet's order; their numbers rise
};

// Reads a cue sheet's text. Keywords in any ASCII case, CR LF or LF line ends, a UTF-8
// byte order mark; PREGAP and POSTGAP lines (silence that the image does not hold) and
// lines of no meaning to the copy (TITLE, REM, FLAGS...) are checked no further. A
// CdclipFailure beginning "the cue sheet `name`" and giving the line when the sheet says
// something cdclip cannot follow.
CueSheet read_cue_sheet(std::string_view text, const std::string& name);

// True for a name that ends in ".cue" in any case.
bool has_cue_ending(std::string_view path);

}  // namespace tunecut::cdclip
