// The table of cdclip's settings and the check of the environment against it.
#include "cdclip/settings_check.h"

#include "cdclip/setting_values.h"

namespace tunecut::cdclip {
namespace {

// Holds one table of settings, each with its texts and a function that judges a value, and walks
// it to find the first value that is refused. The small functions here fit the readers of setting
// values to the yes-or-no form the table needs, dropping the parsed value. The caller supplies the
// lookup, so the check itself never touches the environment.
bool any_value(std::string_view) { return true; }
bool a_switch(std::string_view v) { return switch_value(v).has_value(); }
bool a_read_offset(std::string_view v) { return read_offset_value(v).has_value(); }
bool some_seconds(std::string_view v) { return seconds_value(v).has_value(); }

// The order counts: when several values are bad, the refusal names the one whose row comes first.
constexpr SettingRule rules[] = {
    {"CDCLIP_DEVICE", "the disc to read", "a CD drive or a disc image (cue sheet, TOC, NRG)",
     any_value},
    {"CDCLIP_ACCURATERIP",
     "AccurateRip lookups and the drive offset list (unset: on for a drive, off for an image)",
     "1 (on) or 0 (off)", a_switch},
    {"CDCLIP_ACCURATERIP_URL", "the AccurateRip database's address",
     "an http:// or https:// address", is_http_address},
    {"CDCLIP_READ_OFFSET", "the drive's read offset",
     "samples from -88200 to +88200, such as +667 or -1164", a_read_offset},
    {"CDCLIP_OVERREAD", "reading into the lead-in and lead-out", "1 or 0", a_switch},
    {"CDCLIP_KEEP_SUSPECT", "keeping a copy that is not verified", "1 or 0", a_switch},
    {"CDCLIP_TIME_LIMIT", "the time one track from a drive may take", "seconds from 1 to 604800",
     some_seconds},
    {"CDCLIP_LOG", "the rip log (unset: cdclip.log beside the WAV file)", "0 (none) or a file name",
     any_value},
    {"CDCLIP_CUE", "the cue sheet of the rip (cdclip.cue beside the WAV file)", "1 or 0", a_switch},
};
// The bounds stand as plain digits in the texts above, so changing a constant without its text
// stops the build.
static_assert(most_offset_samples == 88200 && most_time_limit_seconds == 604800,
              "the table's texts give these bounds");

// A value shown in a refusal: control characters become '?', a long value is cut.
std::string shown(std::string_view value) {
  constexpr std::size_t most = 60;
  std::string out;
  // substr stops at the end of a short value. A value of 70 characters gives its first 60 and then
  // '...'; one of exactly 60 is shown whole.
  for (const unsigned char c : value.substr(0, most))
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  if (value.size() > most) out += "...";
  return out;
}

}  // namespace

// The span points into a constant array that lasts as long as the program, so callers may keep it.
std::span<const SettingRule> setting_rules() { return rules; }

std::string refused_setting(const SettingLookup& lookup) {
  for (const SettingRule& rule : rules) {
    const char* value = lookup(rule.name);
    // The order of the tests matters: null is ruled out before the first character is read. An
    // empty value counts as unset, even for the address, whose own check would refuse it.
    if (!value || !*value || rule.accepts(value)) continue;
    return std::string(rule.name) + " is '" + shown(value) + "'; it takes " + rule.takes;
  }
  return {};
}

}  // namespace tunecut::cdclip
