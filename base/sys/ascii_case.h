// Case as DOS counts it: only the ASCII letters 'a' to 'z' and 'A' to 'Z' have a case;
// every other byte stands for itself, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace tunecut::sys {

constexpr char to_upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char to_lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string to_upper_ascii(std::string_view text);
std::string to_lower_ascii(std::string_view text);

// True when a and b differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view start);
bool ends_with_ignoring_case(std::string_view text, std::string_view end);

}  // namespace tunecut::sys
