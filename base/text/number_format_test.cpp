// Writing singles as text: the texts the tool shows, and many random singles of every
// magnitude checked against their exact decimal expansion worked out digit by digit.
#include "base/text/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/text/number_hold.h"

namespace tunecut {
namespace {

TEST(FormatNumber, TextsOfSingles) {
  struct Case {
    float value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0.0f, " 0"}, {-0.0f, " 0"}, {1, " 1"}, {-1, "-1"}, {4, " 4"}, {0.5f, " .5"},
      {-0.5f, "-.5"}, {2.5f, " 2.5"}, {100, " 100"}, {255, " 255"}, {1000000, " 1000000"},
      {9999999, " 9999999"}, {10000000, " 1E+07"}, {-10000000, "-1E+07"},
      {12345678, " 1.234568E+07"}, {16777216, " 1.677722E+07"},
      // The 8th digit 5 raises the 7th, even for an exact half; 9.999999506879345E-17
      // carries out of the first digit.
      {1048576.5f, " 1048577"}, {0x1.cd2b28p-54f, " 1E-16"}, {-0x1.cd2b28p-54f, "-1E-16"},
      {to_single(0.1), " .1"}, {to_single(123.456), " 123.456"},
      {to_single(0.1234567), " .1234567"}, {to_single(0.01234567), " 1.234567E-02"},
      {to_single(1e-7), " .0000001"}, {to_single(1.5e-7), " 1.5E-07"},
      {to_single(1e-8), " 1E-08"}, {to_single(0.001), " .001"}, {to_single(-0.001), "-.001"},
      {to_single(1234567.0), " 1234567"}, {to_single(0.3), " .3"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << "value=" << c.value;
}

// ---- An independent way to the same digits: the exact value of a single written out in
// full with a small decimal big integer, rounded by hand.

// A whole number in base 10^9, least significant limb first.
using BigDecimal = std::vector<std::uint32_t>;

void multiply(BigDecimal& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % 1000000000);
    carry = product / 1000000000;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

std::string decimal_digits(const BigDecimal& n) {
  std::string text = std::to_string(n.back());
  for (std::size_t i = n.size() - 1; i-- > 0;) {
    std::string limb = std::to_string(n[i]);
    text += std::string(9 - limb.size(), '0') + limb;
  }
  return text;
}

// The exact magnitude of a finite non-zero single: digits × 10^exponent, digits without
// leading zeros.
struct Exact {
  std::string digits;
  int exponent;
};

Exact exact_value(float value) {
  int binary_exponent = 0;
  double fraction = std::frexp(std::fabs(static_cast<double>(value)), &binary_exponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));  // exact
  binary_exponent -= 24;  // value = mantissa × 2^binary_exponent
  BigDecimal n{mantissa % 1000000000};
  if (mantissa >= 1000000000) n.push_back(mantissa / 1000000000);
  int exponent = 0;
  for (int i = 0; i < binary_exponent; ++i) multiply(n, 2);
  for (int i = 0; i < -binary_exponent; ++i) {  // m / 2^k = m × 5^k / 10^k
    multiply(n, 5);
    --exponent;
  }
  return {decimal_digits(n), exponent};
}

// Rounds a digit string to `count` digits at its front, to nearest with ties to even (the
// rest beyond counts); gives the digits and how many places the number grew by a carry.
std::string round_digits(const std::string& digits, std::size_t count, int& grown) {
  grown = 0;
  if (digits.size() <= count) return digits + std::string(count - digits.size(), '0');
  std::string front = digits.substr(0, count);
  char next = digits[count];
  bool rest_zero = digits.find_first_not_of('0', count + 1) == std::string::npos;
  bool up = next > '5' || (next == '5' && (!rest_zero || (front.back() - '0') % 2 == 1));
  if (up) {
    int i = static_cast<int>(count) - 1;
    while (i >= 0 && front[i] == '9') front[i--] = '0';
    if (i < 0) {
      front = "1" + front.substr(0, count - 1);
      grown = 1;
    } else {
      ++front[i];
    }
  }
  return front;
}

std::string expected_text(float value) {
  if (value == 0) return " 0";
  Exact exact = exact_value(value);
  // The place of the first digit: value = 0.d1d2d3... × 10^lead.
  int lead = static_cast<int>(exact.digits.size()) + exact.exponent;
  int grown = 0;
  std::string sixteen = round_digits(exact.digits, 16, grown);
  lead += grown;
  // Seven digits: only the 8th of the sixteen decides.
  std::string seven = sixteen.substr(0, 7);
  if (sixteen[7] >= '5') {
    std::string raised = round_digits(seven + "9", 7, grown);  // a sure raise by one
    seven = raised;
    lead += grown;
  }
  seven.erase(seven.find_last_not_of('0') + 1);
  int d = static_cast<int>(seven.size());
  int e = lead - d;  // value = seven × 10^e
  std::string form;
  if (e >= -7 && e <= 7 && d + e <= 7) {
    // Place the point among the digits padded with zeros on both sides, then trim.
    std::string padded = std::string(8, '0') + seven + std::string(8, '0');
    std::size_t point = 8 + static_cast<std::size_t>(lead);
    std::string whole = padded.substr(0, point), part = padded.substr(point);
    whole.erase(0, whole.find_first_not_of('0'));
    part.erase(part.find_last_not_of('0') + 1);
    form = part.empty() ? whole : whole + "." + part;
  } else {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%+03d", lead - 1);
    form = seven.substr(0, 1) + (d > 1 ? "." + seven.substr(1) : "") + exponent;
  }
  return (value < 0 ? "-" : " ") + form;
}

TEST(FormatNumber, RandomSinglesOfEveryMagnitudeMatchTheirExactExpansion) {
  std::mt19937 random(19830501);
  std::vector<float> values;
  // Every bit pattern is as likely: every magnitude, subnormals included.
  for (int i = 0; i < 60000; ++i) {
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(f)) values.push_back(f);
  }
  // Whole numbers and short decimals, what the tool mostly writes, and their neighbours.
  for (int i = 0; i < 20000; ++i) {
    auto whole = static_cast<std::int32_t>(random() % 40000000) - 20000000;
    values.push_back(static_cast<float>(whole));
    float decimal = to_single(whole / std::pow(10.0, static_cast<int>(random() % 16)));
    values.push_back(decimal);
    values.push_back(std::nextafter(decimal, 1e30f));
  }
  for (float value : values) {
    ASSERT_EQ(format_number(value), expected_text(value))
        << "value=" << value << " bits=" << std::hex << std::bit_cast<std::uint32_t>(value);
  }
}

TEST(FormatNumber, TextWithoutItsFirstCharacterIsTheNumberWithoutItsSign) {
  for (float value : {4.0f, 1.0f, 255.0f, 0.5f, 12345678.0f}) {
    EXPECT_EQ(format_number(value).substr(1), format_number(-value).substr(1));
    EXPECT_EQ(format_number(value)[0], ' ');
    EXPECT_EQ(format_number(-value)[0], '-');
  }
  EXPECT_EQ(format_number(4).substr(1), "4");
}

}  // namespace
}  // namespace tunecut
