// Reading numbers: the texts the tool meets and their odd cases, and a check of many random
// decimal texts against the C library's own correctly rounded reading.
#include "base/text/number_read.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "testing/raised_error.h"

namespace tunecut {
namespace {

using testing::raised_number;

struct ReadCase {
  std::string text;
  double value;           // ignored when an error is expected
  ErrorNumber error = 0;  // the error the text raises, 0 for none
};

void expect_reads(const ReadCase& c) {
  double got = 0;
  ErrorNumber error = raised_number([&] { got = read_number(c.text); });
  EXPECT_EQ(error, c.error) << "text='" << c.text << "'";
  if (c.error == 0 && error == 0) {
    // Bit for bit: a text that reads zero gives +0, never -0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.value))
        << "text='" << c.text << "' got " << got << " expected " << c.value;
  }
}

TEST(ReadNumber, DecimalTexts) {
  // clang-format off
  const ReadCase cases[] = {
      // A text without a number reads +0, whatever sign or exponent it shows.
      {"", 0}, {"abc", 0}, {"-", 0}, {".", 0}, {"--5", 0}, {"E5", 0}, {"-0", 0}, {"-0.000", 0},
      {"+5", 5}, {"12abc", 12}, {"1.2.3", 1.2}, {"5-3", 5}, {".5", 0.5}, {"5.", 5}, {"007", 7},
      // Blanks, tabs, line feeds and carriage returns count nowhere inside a decimal number.
      {" 12", 12}, {"1 2", 12}, {"12 ", 12}, {"- 5", -5}, {"1 2 . 5", 12.5}, {"1 E 3", 1000},
      {"\t\n1\t2\n3\r4", 1234}, {"-\r.\r5", -0.5},
      {"1E3", 1000}, {"1e3", 1000}, {"1D3", 1000}, {"1d3", 1000}, {"1.5D+2", 150},
      {"5E", 5}, {"5E-", 5}, {"2.5E-1", 0.25}, {"25E-1E2", 2.5},
      {"1E308", 1e308}, {"1E309", 0, 6}, {"-1E309", 0, 6}, {"1E-400", 0}, {"-1E-400", 0},
      {"0E99999", 0},
      // The exponent stops growing at 32,767 instead of running over.
      {"1E99999999999999999999", 0, 6}, {"1E-99999999999999999999", 0},
      // The double limit: 2^1024 - 2^970 = 1.797693134862315807...E308 and beyond overflow.
      {"1.79769313486231580E308", 0x1.fffffffffffffp1023},
      {"1.79769313486231581E308", 0, 6}, {"-1.79769313486231581E308", 0, 6},
      // Half the smallest subnormal is 2.4703282292062327208...E-324.
      {"4.9E-324", 0x1p-1074}, {"2.4703282292062328E-324", 0x1p-1074},
      {"2.4703282292062327E-324", 0}, {"1E-310", 1e-310},
  };
  // clang-format on
  for (const auto& c : cases) expect_reads(c);
}

TEST(ReadNumber, OnlyEighteenSignificantDigitsCount) {
  // clang-format off
  const ReadCase cases[] = {
      {"1234567890123456789", 1234567890123456780.0},
      // The dropped digits still count toward the magnitude before the point ...
      {"1234567890123456789012", 1.23456789012345678e21},
      // ... and leading zeros, before or after the point, are no significant digits.
      {"000.000000000000000000001234567890123456789", 1.23456789012345678e-21},
      // Cut, not rounded: the first 18 digits are the midpoint 2^53 + 1, which goes to the
      // even 2^53; the whole text lies above that midpoint and would round up.
      {"9007199254740993.0001", 9007199254740992.0},
  };
  // clang-format on
  for (const auto& c : cases) expect_reads(c);
}

TEST(ReadNumber, ExaminesAtMost255CharactersAfterTheLeadingBlanks) {
  // 300 ones read as the first 255 of them (under the 18-digit rule).
  expect_reads({std::string(300, '1'), 111111111111111111e237});
  // A type mark within the window is examined, one beyond it is not.
  expect_reads({std::string(254, '1') + "%", 0, 13});
  expect_reads({std::string(255, '1') + "%", 111111111111111111e237});
  expect_reads({std::string(10, ' ') + std::string(254, '1') + "%", 0, 13});
  // A radix number's window starts after '&' and its base letter.
  expect_reads({"&H" + std::string(254, '0') + "1", 1});
  expect_reads({"&H" + std::string(255, '0') + "1", 0});
}

TEST(ReadNumber, TypeMarks) {
  // clang-format off
  const ReadCase cases[] = {
      {"12%", 12}, {"12!", 12}, {"12#", 12}, {"12 %", 12}, {"1.5!", 1.5}, {"1E2#", 100},
      {"-32768%", -32768}, {"32767%", 32767}, {"00032767%", 32767},
      {"32768%", 0, 13}, {"-32769%", 0, 13}, {"1.5%", 0, 13}, {"5.0%", 0, 13}, {"1E2%", 0, 13},
      {"%", 0, 13}, {"-%", 0, 13}, {"5E%", 0, 13},
      {"70000&", 70000}, {"-2147483648&", -2147483648.0}, {"2147483647&", 2147483647},
      {"1.5&", 0, 13}, {"2147483648&", 0, 13},
      // A second point is taken only when no digit came before it; what follows a taken
      // point is examined as the type mark, what follows an untaken one is not.
      {"..%", 0, 13}, {"1..%", 1},
      // Overflow comes before the mark.
      {"1E309%", 0, 6},
  };
  // clang-format on
  for (const auto& c : cases) expect_reads(c);
}

TEST(ReadNumber, RadixNumbers) {
  // clang-format off
  const ReadCase cases[] = {
      {"&H1F", 31}, {"&h1f", 31}, {"&O17", 15}, {"&o17", 15}, {"&17", 15}, {"&18", 1},
      {" &H10", 16}, {"\t\n&H10", 16}, {"&H 10", 0}, {"&", 0}, {"&H", 0}, {"&B101", 0},
      {"&H+10", 16}, {"&-1", -1},
      // Sixteen bits are taken as a signed 16-bit integer, more as a signed 32-bit one.
      {"&HFFFF", -1}, {"&H8000", -32768}, {"&H7FFF", 32767}, {"&H10000", 65536},
      {"&HFFFFFFFF", -1}, {"&H-10", -16}, {"&O37777777777", -1},
      // The mark '&' keeps 32 bits; '%' checks the 16-bit value, '&' the digits' own.
      {"&HFFFF&", 65535}, {"&HFFFF%", -1}, {"&H10000%", 0, 13}, {"&H7FFFFFFF&", 2147483647},
      {"&HFFFFFFFF&", 0, 13}, {"&H-80000000&", -2147483648.0}, {"&H-80000001&", 0, 13},
      {"&H10!", 16}, {"&H10#", 16}, {"&%", 0},
      // '&' starts a radix number only as the first character after blanks, tabs and line
      // feeds. Anywhere else it is the type mark of a number without digits.
      {"-&H10", 0, 13}, {"\r&H10", 0, 13},
  };
  // clang-format on
  for (const auto& c : cases) expect_reads(c);
}

// What the C library reads for a decimal text, after the digits beyond the 18th
// significant one are turned into zeros: the value that the reading rules describe.
ReadCase expected_reading(const std::string& text, const std::string& plain) {
  std::string kept = plain;
  int significant = 0;
  bool in_exponent = false;
  for (char& c : kept) {
    if (c == 'e') in_exponent = true;
    if (in_exponent || c < '0' || c > '9') continue;
    if (significant > 0 || c != '0') ++significant;
    if (significant > 18) c = '0';
  }
  errno = 0;
  double value = std::strtod(kept.c_str(), nullptr);
  if (std::isinf(value)) return {text, 0, 6};
  if (value == 0) value = 0;  // -0 reads +0
  return {text, value};
}

TEST(ReadNumber, RandomDecimalTextsReadAsTheCLibraryReadsThem) {
  std::mt19937_64 random(20240601);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const char blanks[] = {' ', '\t', '\n', '\r'};
  for (int round = 0; round < 20000; ++round) {
    std::string plain;  // the number as the C library writes it
    std::string text;   // the same with blanks and letters as a user may write it
    auto put = [&](char plain_char, char text_char) {
      while (pick(0, 4) == 0) text += blanks[pick(0, 3)];
      plain += plain_char;
      text += text_char;
    };
    int sign = pick(0, 2);
    if (sign > 0) put(sign == 1 ? '+' : '-', sign == 1 ? '+' : '-');
    int digits = pick(0, 40), zeros = pick(0, 3), point = pick(-1, digits);
    for (int i = 0; i <= digits; ++i) {
      if (i == point) put('.', '.');
      if (i == digits) break;
      char d = i < zeros ? '0' : static_cast<char>('0' + pick(0, 9));
      put(d, d);
    }
    if (pick(0, 2) > 0) {
      put('e', "EeDd"[pick(0, 3)]);
      int exponent_sign = pick(0, 2);
      if (exponent_sign > 0) put(exponent_sign == 1 ? '+' : '-', exponent_sign == 1 ? '+' : '-');
      int exponent = pick(-1, 400);
      if (exponent >= 0)
        for (char d : std::to_string(exponent)) put(d, d);
    }
    expect_reads(expected_reading(text, plain));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tunecut
