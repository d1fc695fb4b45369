// Readers of the values that cdclip's settings take: a switch, a read offset, a number of
// seconds, an HTTP address. Each gives nothing for a text that is not such a value.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tunecut::cdclip {

// Read offsets beyond two seconds are no drive's.
inline constexpr int most_offset_samples = 88200;
inline constexpr long long most_time_limit_seconds = 7LL * 24 * 3600;

// '1' is on, '0' or '' off.
std::optional<bool> switch_value(std::string_view text);

// Samples with an optional sign, '+667' or '-1164', at most most_offset_samples either way.
std::optional<int> read_offset_value(std::string_view text);

// A whole number of seconds from 1 to most_time_limit_seconds.
std::optional<std::chrono::seconds> seconds_value(std::string_view text);

// 'http://' or 'https://' (the scheme in any case) before a host, and no blank or control
// character anywhere.
bool is_http_address(std::string_view text);

}  // namespace tunecut::cdclip
