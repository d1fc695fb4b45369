// Whether cdclip asks the AccurateRip database, and where, from its environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cdclip/accuraterip/http_get.h"

namespace tunecut::cdclip {

inline constexpr const char* default_database_url = "http://www.accuraterip.com/accuraterip";

struct AccurateRipSettings {
  bool on = false;
  std::string base_url = default_database_url;
  std::optional<std::filesystem::path> cache_folder;  // none: every lookup asks the database
  HttpLimits limits;
};

using Environment = std::function<const char*(const char* name)>;

// CDCLIP_ACCURATERIP=1 turns lookups on, 0 off (the program refuses other values before
// this is asked; any other value that is not empty turns them off here too, which keeps
// the disc's id at home); without it they are on for a drive and off for a disc image,
// whose copy a second read cannot improve. CDCLIP_ACCURATERIP_URL replaces the database's address;
// XDG_CACHE_HOME or HOME place the cache.
AccurateRipSettings accuraterip_settings(bool is_image, const Environment& env);

}  // namespace tunecut::cdclip
