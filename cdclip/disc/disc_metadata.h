// What a disc says of itself beside its audio: the catalog number (MCN), CD-TEXT, and per
// track the ISRC and the flags of its TOC entry; from a drive or from an image's sheet.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tunecut::cdclip {

struct TrackMetadata {
  std::string isrc;  // 12 characters, or empty
  std::string title;
  std::string performer;
  std::string songwriter;
  bool pre_emphasis = false;
  bool copy_permitted = false;
};

struct DiscMetadata {
  std::string catalog;  // the MCN (13 digits), or empty
  std::string title;
  std::string performer;
  std::string songwriter;
  std::map<int, TrackMetadata> tracks;  // by track number; a track may have none
  // A cue sheet's disc remarks, 'REM KEY value' before its first track (GENRE, DATE,
  // COMMENT...), in the sheet's order; REM SESSION and REM DISCID are not kept.
  std::vector<std::pair<std::string, std::string>> remarks;
};

}  // namespace tunecut::cdclip
