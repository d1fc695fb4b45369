// Reading a number from a text: a decimal number (blanks ignored inside, E/D exponents,
// 18 significant digits) or a radix number after '&', then an optional type mark.
#include "base/text/number_read.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "base/error/error.h"
#include "base/sys/ascii_case.h"

namespace tunecut {
namespace {

constexpr std::size_t window_chars = 255;  // characters examined after the leading blanks
constexpr int kept_digits = 18;            // significant digits that count
constexpr int exponent_cap = 32767;        // the exponent's digits stop growing here

constexpr ErrorNumber overflow = 6;
constexpr ErrorNumber type_mismatch = 13;

bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_ignored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The digit's value, 10 or more for any other character.
unsigned digit_value(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// Checks the type marks '%' and '&' against a value; '!' and '#' fit every number.
void check_type_mark(char mark, bool whole, double value) {
  if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) raise_error(type_mismatch);
  if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0))
    raise_error(type_mismatch);
}

bool is_type_mark(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> exact_powers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to digits × 10^scale (ties to even), the digits being a whole number
// below 10^18 that does not end in 0, lead_exponent the power of ten just above it
// (digits × 10^scale < 10^lead_exponent). `plain`, when not empty, is the same number as
// the standard library reads it, saving a rewrite. Raises 6 where the nearest double
// would be infinite; a value below the smallest subnormal's half gives +0.
double scale_digits(std::uint64_t digits, int scale, int lead_exponent, std::string_view plain) {
  if (lead_exponent > 310) raise_error(overflow);  // 10^309 and more: beyond every double
  if (lead_exponent < -330) return 0.0;            // below 10^-331: rounds to +0
  // Both factors exact and one rounding: the nearest double.
  constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
  if (digits <= exact_limit && scale >= -22 && scale <= 22 + 15) {
    if (scale < 0) return static_cast<double>(digits) / exact_powers[-scale];
    int spare = scale > 22 ? scale - 22 : 0;  // moved into the digits while they stay exact
    std::uint64_t moved = digits;
    for (int i = 0; i < spare && moved <= exact_limit; ++i) moved *= 10;
    if (moved <= exact_limit) return static_cast<double>(moved) * exact_powers[scale - spare];
  }
  char buffer[48];  // at most 18 digits, 'e', a sign and 5 digits
  if (plain.empty()) {
    char* end = std::to_chars(buffer, buffer + 24, digits).ptr;
    *end++ = 'e';
    end = std::to_chars(end, buffer + sizeof buffer, scale).ptr;
    plain = std::string_view(buffer, static_cast<std::size_t>(end - buffer));
  }
  double value = 0.0;
  auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (lead_exponent > 0) raise_error(overflow);
    return 0.0;
  }
  return value;
}

double read_decimal(std::string_view window) {
  const char* at = window.data();
  const char* const end = at + window.size();
  auto skip_ignored = [&] {
    while (at != end && is_ignored(*at)) ++at;
  };
  auto next_is = [&](char wanted) { return at != end && sys::to_upper_ascii(*at) == wanted; };

  skip_ignored();
  bool negative = false;
  if (next_is('+') || next_is('-')) negative = *at++ == '-';
  // From here on the magnitude may be written as the standard library reads numbers:
  // plain while nothing is ignored, dropped or capped and there is no 'D' or '+'.
  const char* const number_start = at;
  bool plain = true;

  std::uint64_t digits = 0;  // the first 18 significant digits
  int kept = 0;              // how many of them; 0 while only zeros came
  int point_scale = 0;       // the number is 0.(significant digits) × 10^point_scale
  bool any_digit = false, point = false, letter = false;
  bool ended = false;  // by a second point
  while (at != end) {
    unsigned d = digit_value(*at);
    if (d < 10) {
      any_digit = true;
      if (kept == 0 && d == 0) {
        if (point) --point_scale;  // a leading zero after the point
        ++at;
        continue;
      }
      const char* run = at;
      do {
        if (kept < kept_digits) {
          digits = digits * 10 + d;
          ++kept;
        } else {
          plain = false;  // dropped
        }
        ++at;
      } while (at != end && (d = digit_value(*at)) < 10);
      if (!point) point_scale += static_cast<int>(at - run);  // dropped digits count too
    } else if (*at == '.') {
      if (point) {  // a second point ends the number, taken only after no digit
        if (!any_digit) ++at;
        ended = true;
        break;
      }
      point = true;
      ++at;
    } else if (is_ignored(*at)) {
      plain = false;
      ++at;
    } else {
      break;
    }
  }

  const char* number_end = at;
  if (!ended && (next_is('E') || next_is('D'))) {
    if (next_is('D')) plain = false;
    ++at;
    letter = true;
    bool exponent_negative = false;
    for (; at != end && is_ignored(*at); ++at) plain = false;
    if (next_is('+') || next_is('-')) {
      if (*at == '+') plain = false;
      exponent_negative = *at++ == '-';
    }
    int exponent = 0;
    for (; at != end; ++at) {
      unsigned d = digit_value(*at);
      if (d < 10) {
        exponent = std::min(exponent * 10 + static_cast<int>(d), exponent_cap);
        if (exponent == exponent_cap) plain = false;
      } else if (is_ignored(*at)) {
        plain = false;
      } else {
        break;
      }
    }
    number_end = at;
    point_scale += exponent_negative ? -exponent : exponent;
  }

  double value = 0.0;
  if (kept > 0) {
    int scale = point_scale - kept;
    while (digits % 10 == 0) {
      digits /= 10;
      ++scale;
    }
    std::string_view plain_text;
    if (plain) plain_text = {number_start, static_cast<std::size_t>(number_end - number_start)};
    value = scale_digits(digits, scale, point_scale, plain_text);
    if (negative && value != 0.0) value = -value;
  }
  skip_ignored();
  if (at != end && is_type_mark(*at)) check_type_mark(*at, any_digit && !point && !letter, value);
  return value;
}

// After '&': the base letter (taken) or octal by default, a sign, the digits as an unsigned
// 32-bit value, read up to the first character that does not fit; nothing is skipped.
double read_radix(std::string_view after_prefix, unsigned base) {
  const char* at = after_prefix.data();
  const char* const end = at + after_prefix.size();
  bool negative = false;
  if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
  std::uint32_t digits = 0;
  for (; at != end; ++at) {
    char c = sys::to_upper_ascii(*at);
    unsigned d;
    if (is_digit(c))
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    if (d >= base) break;
    if (digits > (std::numeric_limits<std::uint32_t>::max() - d) / base) break;  // 32 bits full
    digits = digits * base + d;
  }
  char next = at != end ? *at : '\0';
  std::uint32_t bits = negative ? ~digits + 1 : digits;
  double value = (next != '&' && bits <= 0xFFFF) ? static_cast<std::int16_t>(bits)
                                                 : static_cast<std::int32_t>(bits);
  if (next == '%') check_type_mark(next, true, value);
  if (next == '&') check_type_mark(next, true, negative ? -static_cast<double>(digits) : digits);
  return value;
}

}  // namespace

double read_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_leading_blank(text[start])) ++start;
  if (start < text.size() && text[start] == '&') {
    std::size_t digits_start = start + 1;
    unsigned base = 8;
    if (digits_start < text.size()) {
      char letter = sys::to_upper_ascii(text[digits_start]);
      if (letter == 'H' || letter == 'O') {
        base = letter == 'H' ? 16 : 8;
        ++digits_start;
      }
    }
    return read_radix(text.substr(digits_start, window_chars), base);
  }
  return read_decimal(text.substr(start, window_chars));
}

}  // namespace tunecut
