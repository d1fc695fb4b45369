// The blanks and words of the batch language: blanks are the blank and the tab. Names and
// command words compare as DOS compares them, by the ASCII case of base/sys/ascii_case.h.
#pragma once

#include <string_view>

#include "base/sys/ascii_case.h"

namespace tunecut::batchsh {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks at its start / at its end.
std::string_view trim_leading_blanks(std::string_view text);
std::string_view trim_trailing_blanks(std::string_view text);

// The first word of text (up to a blank or the end), after any leading blanks.
std::string_view first_word(std::string_view text);
// What follows the first word, its leading blanks skipped.
std::string_view after_first_word(std::string_view text);

}  // namespace tunecut::batchsh
