// Reading a number from a text: a decimal number (blanks ignored inside, E/D exponents,
// 18 significant digits) or a radix number after '&', then an optional type mark.
#include "base/number_read.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "base/error.h"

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
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
// (digits × 10^scale < 10^lead_exponent). Raises 6 where the nearest double would be
// infinite; a value below the smallest subnormal's half gives +0.
double scale_digits(std::uint64_t digits, int scale, int lead_exponent) {
  if (lead_exponent > 310) raise_error(overflow);  // 10^309 and more: beyond every double
  if (lead_exponent < -330) return 0.0;            // below 10^-331: rounds to +0
  // Both factors exact and one rounding: the nearest double.
  if (digits <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
    double d = static_cast<double>(digits);
    return scale >= 0 ? d * exact_powers[scale] : d / exact_powers[-scale];
  }
  char buffer[48];  // at most 18 digits, 'e', a sign and 5 digits
  char* end = std::to_chars(buffer, buffer + 24, digits).ptr;
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer, scale).ptr;
  double value = 0.0;
  auto result = std::from_chars(buffer, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (lead_exponent > 0) raise_error(overflow);
    return 0.0;
  }
  return value;
}

struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  // The next character that is not ignored, or 0 at the end; does not take it.
  char peek_decimal() {
    while (at < text.size() && is_ignored(text[at])) ++at;
    return at < text.size() ? upper(text[at]) : '\0';
  }
  char peek_radix() const { return at < text.size() ? upper(text[at]) : '\0'; }
  void take() { ++at; }
};

double read_decimal(std::string_view window) {
  Cursor in{window};
  bool negative = false;
  char c = in.peek_decimal();
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.take();
  }

  std::uint64_t digits = 0;  // the first 18 significant digits
  int kept = 0;              // how many of them
  int point_scale = 0;       // the number is 0.(significant digits) × 10^point_scale
  bool any_digit = false, significant = false, point = false, letter = false;
  bool ended = false;  // by a second point
  while (!ended) {
    c = in.peek_decimal();
    if (is_digit(c)) {
      in.take();
      any_digit = true;
      if (c != '0') significant = true;
      if (!significant) {
        if (point) --point_scale;  // a leading zero after the point
        continue;
      }
      if (!point) ++point_scale;
      if (kept < kept_digits) {
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        ++kept;
      }
    } else if (c == '.' && !point) {
      in.take();
      point = true;
    } else if (c == '.') {  // a second point ends the number, taken only after no digit
      if (!any_digit) in.take();
      ended = true;
    } else {
      break;
    }
  }

  if (!ended && (c == 'E' || c == 'D')) {
    in.take();
    letter = true;
    bool exponent_negative = false;
    int exponent = 0;
    c = in.peek_decimal();
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      in.take();
    }
    while (is_digit(c = in.peek_decimal())) {
      in.take();
      exponent = std::min(exponent * 10 + (c - '0'), exponent_cap);
    }
    point_scale += exponent_negative ? -exponent : exponent;
  }

  double value = 0.0;
  if (significant) {
    int scale = point_scale - kept;
    while (digits % 10 == 0) {
      digits /= 10;
      ++scale;
    }
    value = scale_digits(digits, scale, point_scale);
    if (negative && value != 0.0) value = -value;
  }
  c = in.peek_decimal();
  if (is_type_mark(c)) check_type_mark(c, any_digit && !point && !letter, value);
  return value;
}

// After '&': the base letter (taken) or octal by default, a sign, the digits as an unsigned
// 32-bit value, read up to the first character that does not fit; nothing is skipped.
double read_radix(std::string_view after_prefix, unsigned base) {
  Cursor in{after_prefix};
  bool negative = false;
  char c = in.peek_radix();
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.take();
  }
  std::uint32_t digits = 0;
  for (;;) {
    c = in.peek_radix();
    unsigned d;
    if (is_digit(c)) d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else break;
    if (d >= base) break;
    if (digits > (std::numeric_limits<std::uint32_t>::max() - d) / base) break;  // 32 bits full
    digits = digits * base + d;
    in.take();
  }
  std::uint32_t bits = negative ? ~digits + 1 : digits;
  double value = (c != '&' && bits <= 0xFFFF) ? static_cast<std::int16_t>(bits)
                                                : static_cast<std::int32_t>(bits);
  if (c == '%') check_type_mark(c, true, value);
  if (c == '&') check_type_mark(c, true, negative ? -static_cast<double>(digits) : digits);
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
      char letter = upper(text[digits_start]);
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
