// What a disc says of itself beside its audio: the catalog number (MCN), CD-TEXT, and per
// track the ISRC and the flags of its TOC entry; from a drive or from an image's sheet.
#pragma once

#include <map>
#include <string>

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
};

}  // namespace tunecut::cdclip
