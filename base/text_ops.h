// Searching, cutting, joining and comparing texts: byte strings of 0 to 32,767
// characters, positions from 1, no case folding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunecut {

inline constexpr int max_text_length = 32767;

std::int16_t find_text(std::string_view s, std::string_view t, int start = 1);  // 5
std::string left_text(std::string_view s, int count);                           // 5
std::string right_text(std::string_view s, int count);                          // 5
std::string mid_text(std::string_view s, int start, int count = max_text_length);  // 5
std::string join_text(std::string_view a, std::string_view b);                  // 5
bool text_equal(std::string_view a, std::string_view b);

}  // namespace tunecut
