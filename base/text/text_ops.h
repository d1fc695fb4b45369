// Searching, cutting, joining and comparing texts: byte strings of 0 to 32,767
// characters, positions from 1, no case folding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunecut {

inline constexpr int max_text_length = 32767;

// Every text given to these is at most max_text_length long. A start below 1 or a
// negative count raises 5; a start or count that is merely too large never does. The
// operations that make a new text raise 14 when the text storage has no room for it.

// Position of t in s from start on, or 0; an empty t is found at start when s holds it.
std::int16_t find_text(std::string_view s, std::string_view t, int start = 1);
std::string left_text(std::string_view s, int count);
std::string right_text(std::string_view s, int count);
std::string mid_text(std::string_view s, int start, int count = max_text_length);
// Raises 5 when the two lengths add up to more than max_text_length.
std::string join_text(std::string_view a, std::string_view b);
bool text_equal(std::string_view a, std::string_view b);

}  // namespace tunecut
