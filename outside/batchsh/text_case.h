// Names and command words compare as DOS compares them: ASCII letters without regard to
// case, every other byte as it stands. Blanks are the blank and the tab.
#pragma once

#include <string_view>

namespace tunecut::batchsh {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b);
bool ends_with_ignoring_case(std::string_view text, std::string_view end);

// The text without the blanks at its start / at its end.
std::string_view trim_leading_blanks(std::string_view text);
std::string_view trim_trailing_blanks(std::string_view text);

// The first word of text (up to a blank or the end), after any leading blanks.
std::string_view first_word(std::string_view text);
// What follows the first word, its leading blanks skipped.
std::string_view after_first_word(std::string_view text);

}  // namespace tunecut::batchsh
