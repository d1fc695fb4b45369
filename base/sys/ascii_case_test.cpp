// ASCII case: the letters fold, nothing else does (no locale, no bytes above 127).
#include "base/sys/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace tunecut::sys {
namespace {

TEST(AsciiCase, OnlyTheAsciiLettersFold) {
  // Every byte: a letter folds to its partner, every other byte (the signs between 'Z'
  // and 'a', and the bytes above 127 that a Latin-1 locale would fold) stays.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool lower = b >= 'a' && b <= 'z';
    const bool upper = b >= 'A' && b <= 'Z';
    EXPECT_EQ(to_upper_ascii(c), lower ? static_cast<char>(b - 32) : c) << "byte " << b;
    EXPECT_EQ(to_lower_ascii(c), upper ? static_cast<char>(b + 32) : c) << "byte " << b;
  }
  EXPECT_EQ(to_upper_ascii("$$$tmp$$.bat"), "$$$TMP$$.BAT");
  EXPECT_EQ(to_lower_ascii("TRACK005.WAV\xC9"), "track005.wav\xC9");
}

TEST(AsciiCase, Comparisons) {
  struct Case {
    std::string_view a, b;
    bool equal, starts, ends;
  };
  const Case cases[] = {
      {"CDCLIP.EXE", "cdclip.exe", true, true, true},
      {"cdclip.exe", ".EXE", false, false, true},
      {"/TRACK=5", "/track=", false, true, false},
      {"", "", true, true, true},
      {"abc", "abcd", false, false, false},
      {"[", "{", false, false, false},        // 0x5B and 0x7B are no letters
      {"\xC9", "\xE9", false, false, false},  // É and é in Latin-1 stay apart
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(starts_with_ignoring_case(c.a, c.b), c.starts) << c.a << " / " << c.b;
    EXPECT_EQ(ends_with_ignoring_case(c.a, c.b), c.ends) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace tunecut::sys
