// Reads cdclip's drive settings from the environment.
#include "cdclip/drive_settings.h"

#include "cdclip/setting_values.h"

namespace tunecut::cdclip {
namespace {

// Builds the copy's drive options from a lookup function instead of reading the environment
// itself. value_of turns an unset variable into empty text, so unset and empty take the same path
// through the parsers. The view it returns points into the lookup's own string, which must outlive
// the parsing.
std::string_view value_of(const std::function<const char*(const char*)>& lookup, const char* name) {
  const char* value = lookup(name);
  return value ? value : "";
}

}  // namespace

SecureOptions read_drive_settings(const std::function<const char*(const char*)>& lookup,
                                  const std::string& wav_name) {
  SecureOptions o;
  o.read_offset_samples = read_offset_value(value_of(lookup, "CDCLIP_READ_OFFSET"));
  o.overread = switch_value(value_of(lookup, "CDCLIP_OVERREAD")).value_or(false);
  if (switch_value(value_of(lookup, "CDCLIP_KEEP_SUSPECT")).value_or(false))
    o.suspect_name = suspect_name_for(wav_name);
  if (const auto seconds = seconds_value(value_of(lookup, "CDCLIP_TIME_LIMIT")))
    o.time_limit = *seconds;
  return o;
}

std::string suspect_name_for(const std::string& wav_name) {
  const std::size_t slash = wav_name.rfind('/');
  const std::size_t dot = wav_name.rfind('.');
  // A dot that opens the file's name starts no ending.
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // In 'a.b/track' the last dot is at 1 and the name starts at 4, so the folder's dot is no
  // ending.
  const bool has_ending = dot != std::string::npos && dot > name_start;
  if (!has_ending) return wav_name + ".suspect";
  return wav_name.substr(0, dot) + ".suspect" + wav_name.substr(dot);
}

}  // namespace tunecut::cdclip
