// Case folding and case-blind comparison of ASCII letters.
#include "base/sys/ascii_case.h"

namespace tunecut::sys {

std::string to_upper_ascii(std::string_view text) {
  // The char overload folds one byte at a time, so the result keeps the length of text, zero bytes
  // included.
  std::string out(text);
  for (char& c : out) c = to_upper_ascii(c);
  return out;
}

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower_ascii(c);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes settle it; the test also keeps b[i] in range
  // below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_upper_ascii(a[i]) != to_upper_ascii(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && equal_ignoring_case(text.substr(0, start.size()), start);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  // The size test must come first: with a longer end the unsigned subtraction would wrap and
  // substr would throw.
  return text.size() >= end.size() &&
         equal_ignoring_case(text.substr(text.size() - end.size()), end);
}

}  // namespace tunecut::sys
