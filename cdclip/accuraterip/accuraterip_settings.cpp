// Reads cdclip's AccurateRip settings from the environment.
#include "cdclip/accuraterip/accuraterip_settings.h"

#include <string_view>

#include "cdclip/accuraterip/accuraterip_cache.h"

namespace tunecut::cdclip {

// Begins with the struct's defaults and overrides them from the environment; for the switch and
// the address, an empty variable counts as unset, so "CDCLIP_ACCURATERIP=" leaves the choice to
// is_image. The limits keep their defaults.
AccurateRipSettings accuraterip_settings(bool is_image, const Environment& env) {
  AccurateRipSettings settings;
  const char* wanted = env("CDCLIP_ACCURATERIP");
  settings.on = wanted && wanted[0] ? std::string_view(wanted) == "1" : !is_image;
  const char* url = env("CDCLIP_ACCURATERIP_URL");
  if (url && url[0]) settings.base_url = url;
  settings.cache_folder = cache_folder_path(env("XDG_CACHE_HOME"), env("HOME"));
  return settings;
}

}  // namespace tunecut::cdclip
