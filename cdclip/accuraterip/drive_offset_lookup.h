// The read offset of a drive from the AccurateRip drive offset list, fetched once from
// beside the database's disc files and kept in the cache folder, so that a drive that the
// list knows needs no setting.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "cdclip/accuraterip/accuraterip_lookup.h"
#include "cdclip/accuraterip/accuraterip_settings.h"

namespace tunecut::cdclip {

// The list's name beside the disc files, in the cache folder as under the database's address.
inline constexpr const char* drive_offset_list_name = "DriveOffsets.bin";

// How long the cache keeps the list: it grows slowly, by drives that come out. A failure
// (no list, or one that does not parse) is kept for ten minutes, as the lookups keep theirs.
inline constexpr std::chrono::hours drive_list_lifetime{24 * 30};

// The offset that the list gives for the drive named `vendor` and `model`: from a fresh copy
// of the list in the cache, else from one request for <base>/DriveOffsets.bin whose outcome
// the cache then keeps. nullopt when lookups are off, when no list can be had, and when the
// list does not name the drive. Never throws.
std::optional<int> drive_list_offset(const AccurateRipSettings& settings, std::string_view vendor,
                                     std::string_view model, const HttpGetter& get = http_get);

}  // namespace tunecut::cdclip
