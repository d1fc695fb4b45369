// Reads the values of cdclip's settings.
#include "cdclip/setting_values.h"

#include <charconv>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

// Turns setting texts into typed values, with nullopt or false for a text that does not fit. The
// numeric readers share one strict parser, which wants the whole text to be a decimal number, and
// then apply their own bounds.
std::optional<long long> whole(std::string_view text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, number);
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return number;
}

}  // namespace

std::optional<bool> switch_value(std::string_view text) {
  if (text.empty() || text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

std::optional<int> read_offset_value(std::string_view text) {
  // from_chars takes a '-' but no '+'; a '+' before a '-' is no sign.
  if (text.starts_with('+')) {
    // Once the '+' is gone, '+-5' would read as a valid -5, hence the check that follows. '++5'
    // needs none: from_chars refuses the '+' that is left.
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  const auto samples = whole(text);
  // The bounds are checked on the long long, so the cast to int below cannot lose digits.
  if (!samples || *samples < -most_offset_samples || *samples > most_offset_samples)
    return std::nullopt;
  return static_cast<int>(*samples);
}

std::optional<std::chrono::seconds> seconds_value(std::string_view text) {
  const auto seconds = whole(text);
  if (!seconds || *seconds < 1 || *seconds > most_time_limit_seconds) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

bool is_http_address(std::string_view text) {
  for (const unsigned char c : text)
    if (c <= ' ' || c == 0x7f) return false;
  const std::size_t scheme = sys::starts_with_ignoring_case(text, "http://")    ? 7
                             : sys::starts_with_ignoring_case(text, "https://") ? 8
                                                                                : 0;
  return scheme != 0 && text.size() > scheme && text[scheme] != '/';
}

}  // namespace tunecut::cdclip
