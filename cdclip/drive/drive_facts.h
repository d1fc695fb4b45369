// What a drive says of the disc beyond its TOC (MCN, ISRCs, flags, CD-TEXT, pregaps), kept
// in cdclip's cache folder, one file per disc named by an id of its whole TOC, so that the
// runs of cdclip for the tracks of one disc ask the drive once. An entry counts for a day:
// another pressing with the same TOC is asked again later.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/disc_metadata.h"

namespace tunecut::cdclip {

struct DriveFacts {
  DiscMetadata metadata;
  bool pregaps_known = false;
  std::map<int, std::int32_t> pregaps;  // track number: sectors of its pregap
};

inline constexpr std::int64_t drive_facts_lifetime_seconds = std::int64_t{24} * 60 * 60;

// The whole TOC as one line: each track's number, kind, start and length, and the
// lead-out. An entry holds it, and is taken only for the same TOC.
std::string drive_toc_key(const std::vector<TrackSpan>& tracks, std::int32_t lead_out_sector);
// The entry's file name: "drive-" and 16 hexadecimal digits of a hash of the key.
std::string drive_facts_file_name(const std::string& toc_key);

// A first line naming the format, the key, the time written, then one line for each fact;
// texts with their backslashes, control characters and newlines escaped.
std::string encode_drive_facts(const DriveFacts& facts, const std::string& toc_key,
                               std::int64_t written_unix_seconds);
struct KeptDriveFacts {
  DriveFacts facts;
  std::int64_t written_unix_seconds = 0;
};
// nullopt for anything encode_drive_facts did not write for `toc_key`.
std::optional<KeptDriveFacts> decode_drive_facts(std::string_view text, const std::string& toc_key);

// The entry for `toc_key` in `folder` when it is there, well formed and written at most
// a lifetime before `now` (and not after it).
std::optional<DriveFacts> load_drive_facts(const std::string& folder, const std::string& toc_key,
                                           std::int64_t now_unix_seconds);
// false when it could not be written (a folder that cannot be made or is not the user's).
bool store_drive_facts(const std::string& folder, const std::string& toc_key,
                       const DriveFacts& facts, std::int64_t now_unix_seconds);

}  // namespace tunecut::cdclip
