// Writing a single as text: the sign position, then the figure of at most 7 significant
// digits (the 16-digit expansion cut by its 8th digit) in plain or exponent form.
#include "base/text/number_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/error/error.h"
#include "base/text/text_storage.h"

namespace tunecut {
namespace {

constexpr std::uint32_t ten_to_7 = 10000000;

// The magnitude as figure × 10^exponent, the figure a whole number of at most 7 digits.
struct Figure {
  std::uint32_t digits;
  int exponent;
};

// Cuts an 8-digit figure (eighth digit included) to 7 digits: the 8th digit 5 or more
// raises the 7th; a carry out of the first digit leaves the figure 1 a place higher.
Figure cut_to_seven(std::uint32_t eight_digits, int exponent) {
  std::uint32_t seven = eight_digits / 10 + (eight_digits % 10 >= 5 ? 1 : 0);
  ++exponent;
  if (seven == ten_to_7) return {1, exponent + 7};
  return {seven, exponent};
}

constexpr std::uint64_t ten_to_15 = 1000000000000000;
constexpr std::uint64_t ten_to_16 = 10 * ten_to_15;

constexpr std::array<std::uint64_t, 28> powers_of_five = [] {
  std::array<std::uint64_t, 28> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 5;
  }
  return powers;
}();

// The 16 significant digits of a magnitude from 1E-12 to below 1E16, the 16th rounded to
// nearest with ties to even, worked out exactly in integers: the magnitude is
// m × 2^k, so magnitude × 10^n = m × 5^n × 2^(k+n). Gives the digits d (10^15 <= d <
// 10^16) and the place x of the first one (magnitude ≈ d × 10^(x-15)); false outside.
bool sixteen_digits(float magnitude, std::uint64_t& digits, int& x) {
  auto bits = std::bit_cast<std::uint32_t>(magnitude);
  std::uint32_t biased = bits >> 23;
  std::uint32_t m = bits & 0x7FFFFF;
  int k = -149;
  if (biased != 0) {
    m |= 0x800000;
    k = static_cast<int>(biased) - 150;
  }
  int top_bit = k + std::bit_width(m) - 1;  // 2^top_bit <= magnitude < 2^(top_bit+1)
  x = (top_bit * 78913) >> 18;              // floor(top_bit × log10(2)), or one below
  for (int attempt = 0; attempt < 3; ++attempt) {
    int n = 15 - x;
    if (n < 0 || n >= static_cast<int>(powers_of_five.size())) return false;
    unsigned __int128 product = static_cast<unsigned __int128>(m) * powers_of_five[n];
    int shift = k + n;
    unsigned __int128 whole = 0, rest = 0, half = 0;
    if (shift >= 0) {
      whole = product << shift;  // below 10^17: x is at most one too low
    } else {
      whole = product >> -shift;  // at least 10^14, so -shift stays far below 128
      rest = product - (whole << -shift);
      half = static_cast<unsigned __int128>(1) << (-shift - 1);
    }
    if (whole >= ten_to_16) {
      ++x;
      continue;
    }
    if (whole < ten_to_15) {
      --x;
      continue;
    }
    if (rest > half || (rest == half && half != 0 && (whole & 1) != 0)) ++whole;
    digits = static_cast<std::uint64_t>(whole);
    if (digits == ten_to_16) {
      digits = ten_to_15;
      ++x;
    }
    return true;
  }
  return false;
}

Figure figure_of(float magnitude) {
  std::uint64_t digits = 0;
  int x = 0;
  if (sixteen_digits(magnitude, digits, x))
    return cut_to_seven(static_cast<std::uint32_t>(digits / 100000000), x - 7);
  // "d.ddddddddddddddde±x": 16 significant digits, the 16th rounded to nearest.
  char text[32];
  char* end = std::to_chars(text, text + sizeof text - 1, static_cast<double>(magnitude),
                            std::chars_format::scientific, 15)
                  .ptr;
  *end = '\0';
  std::uint32_t eight = static_cast<std::uint32_t>(text[0] - '0');
  for (int i = 2; i <= 8; ++i) eight = eight * 10 + static_cast<std::uint32_t>(text[i] - '0');
  int exponent = 0;
  for (const char* p = text + 19; *p >= '0' && *p <= '9'; ++p)
    exponent = exponent * 10 + (*p - '0');
  if (text[18] == '-') exponent = -exponent;
  return cut_to_seven(eight, exponent - 7);
}

}  // namespace

std::string format_number(float value) {
  if (!std::isfinite(value)) raise_error(6);  // no variable ever holds one
  char out[16];
  char* at = out;
  *at++ = value < 0 ? '-' : ' ';
  if (value == 0) {
    *at++ = '0';
    return make_text({out, 2});
  }

  Figure f = figure_of(std::fabs(value));
  while (f.digits % 10 == 0) {
    f.digits /= 10;
    ++f.exponent;
  }
  char digits[8] = {};
  int d = static_cast<int>(std::to_chars(digits, digits + sizeof digits, f.digits).ptr - digits);
  int e = f.exponent;

  auto put = [&at](const char* from, int count) {
    for (int i = 0; i < count; ++i) *at++ = from[i];
  };
  auto put_zeros = [&at](int count) {
    for (int i = 0; i < count; ++i) *at++ = '0';
  };
  if (e >= -7 && e <= 7 && d + e <= 7) {
    if (e >= 0) {
      put(digits, d);
      put_zeros(e);
    } else if (d + e > 0) {
      put(digits, d + e);
      *at++ = '.';
      put(digits + d + e, -e);
    } else {
      *at++ = '.';
      put_zeros(-(d + e));
      put(digits, d);
    }
  } else {
    *at++ = digits[0];
    if (d > 1) {
      *at++ = '.';
      put(digits + 1, d - 1);
    }
    int shown = d + e - 1;
    *at++ = 'E';
    *at++ = shown < 0 ? '-' : '+';
    if (shown < 0) shown = -shown;
    if (shown < 10) *at++ = '0';
    at = std::to_chars(at, out + sizeof out, shown).ptr;
  }
  return make_text({out, static_cast<std::size_t>(at - out)});
}

}  // namespace tunecut
