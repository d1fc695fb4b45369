// Lays out a disc's metadata as the fields of the log and the listing.
#include "cdclip/riplog/metadata_text.h"

#include <cstdio>

#include "cdclip/riplog/toc_text.h"

namespace tunecut::cdclip {

std::vector<std::pair<std::string, std::string>> metadata_fields(const DiscMetadata& metadata) {
  std::vector<std::pair<std::string, std::string>> fields;
  auto add = [&](std::string key, const std::string& value) {
    if (!value.empty()) fields.emplace_back(std::move(key), value);
  };
  add("MCN", metadata.catalog);
  add("title", metadata.title);
  add("performer", metadata.performer);
  add("songwriter", metadata.songwriter);
  // A remark's key is the sheet's own word: its control characters would reach the log's
  // lines and the terminal as they are.
  for (const auto& [key, value] : metadata.remarks) add("REM " + one_line(key), value);
  for (const auto& [number, track] : metadata.tracks) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "track %02d ", number);
    add(prefix + std::string("ISRC"), track.isrc);
    std::string flags = track.pre_emphasis ? "pre-emphasis" : "";
    if (track.copy_permitted) flags += flags.empty() ? "copy permitted" : ", copy permitted";
    add(prefix + std::string("flags"), flags.empty() ? "none" : flags);
    add(prefix + std::string("title"), track.title);
    add(prefix + std::string("performer"), track.performer);
    add(prefix + std::string("songwriter"), track.songwriter);
  }
  return fields;
}

}  // namespace tunecut::cdclip
