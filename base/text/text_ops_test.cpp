// Searching, cutting, joining and comparing texts: positions from 1, the errors for a
// start below 1 or a negative count, and the 32,767-character limit of a join.
#include "base/text/text_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/raised_error.h"

namespace tunecut {
namespace {

using testing::raised_number;

// In each case found counts from 1, with 0 for no match. A match may not begin before start: in
// "abcabc", "bc" from 3 passes over the one at 2 and gives 5.
TEST(FindText, PositionOfTheFirstOccurrenceFromTheStart) {
  struct Case {
    // Owning strings built with an explicit length can carry the zero byte of the "a\0b" case; a
    // plain literal would end there.
    std::string s, t;
    int start;
    int found;
  };
  // clang-format off
  const Case cases[] = {
      {"4 1,3", " ", 1, 2}, {"", "", 1, 0}, {"abc", "", 1, 1}, {"abcd", "abc", 1, 1},
      {"abc", "abcd", 1, 0}, {"aab", "ab", 1, 2}, {"abcabc", "bc", 3, 5}, {"abcabc", "bc", 6, 0},
      {"abc", "", 3, 3}, {"abc", "", 4, 0}, {"abc", "c", 99, 0}, {"", "a", 1, 0},
      {"AB", "b", 1, 0}, {std::string("a\0b", 3), std::string("\0b", 2), 1, 2},
      {std::string(32767, 'a') + "", "b", 1, 0},
      {std::string(32766, 'a') + "b", "b", 1, 32767},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(find_text(c.s, c.t, c.start), c.found)
        << "s='" << c.s.substr(0, 20) << "' t='" << c.t << "' start=" << c.start;
  EXPECT_EQ(raised_number([] { find_text("abc", "a", 0); }), 5);
  // The start is checked before the early return for an empty s, so this raises 5 instead of
  // giving 0.
  EXPECT_EQ(raised_number([] { find_text("", "", -1); }), 5);
}

TEST(CutText, LeftRightAndMid) {
  EXPECT_EQ(left_text("abc", 0), "");
  EXPECT_EQ(left_text("abc", 2), "ab");
  EXPECT_EQ(left_text("abc", 5), "abc");
  EXPECT_EQ(left_text("", 32767), "");
  EXPECT_EQ(right_text("0005", 3), "005");
  // Seven characters minus three starts the cut at offset 4, the digit 2.
  EXPECT_EQ(right_text("0001234", 3), "234");
  EXPECT_EQ(right_text("ab", 3), "ab");
  EXPECT_EQ(right_text("ab", 0), "");
  EXPECT_EQ(mid_text(" 5", 2), "5");
  EXPECT_EQ(mid_text("a", 2), "");
  EXPECT_EQ(mid_text("abc", 1), "abc");
  EXPECT_EQ(mid_text("abcdef", 2, 3), "bcd");
  // Offset 4 leaves two characters, so a count of 3 is clipped without an error.
  EXPECT_EQ(mid_text("abcdef", 5, 3), "ef");
  EXPECT_EQ(mid_text("abcdef", 7, 0), "");
  EXPECT_EQ(mid_text("abcdef", 99, 32767), "");

  EXPECT_EQ(raised_number([] { left_text("abc", -1); }), 5);
  EXPECT_EQ(raised_number([] { right_text("abc", -1); }), 5);
  EXPECT_EQ(raised_number([] { mid_text(" 5", 0); }), 5);
  EXPECT_EQ(raised_number([] { mid_text(" 5", 1, -1); }), 5);
  EXPECT_EQ(raised_number([] { mid_text(" 5", 99, -1); }), 5);  // the count is checked first
}

TEST(JoinText, UpTo32767Characters) {
  std::string a(32000, 'a');
  std::string joined = join_text(a, std::string(767, 'b'));
  EXPECT_EQ(joined.size(), 32767u);
  // Offset 31999 holds the last 'a' and 32000 the first 'b', so this checks the seam between the
  // two parts.
  EXPECT_EQ(joined.substr(31999, 2), "ab");
  // 32,000 + 768 is 32,768, one above the limit.
  EXPECT_EQ(raised_number([&] { join_text(a, std::string(768, 'b')); }), 5);
  EXPECT_EQ(join_text("", ""), "");
  EXPECT_EQ(join_text("TRACK", "001"), "TRACK001");
}

TEST(TextEqual, SameLengthAndSameBytes) {
  EXPECT_TRUE(text_equal("", ""));
  EXPECT_TRUE(text_equal("a", "a"));
  EXPECT_FALSE(text_equal("A", "a"));
  EXPECT_FALSE(text_equal("a", "a "));
  EXPECT_FALSE(text_equal("", " "));
  EXPECT_TRUE(text_equal(std::string("\xff\0", 2), std::string("\xff\0", 2)));
  // The explicit length keeps the trailing zero byte, so the sizes are 2 and 1 and the texts
  // differ.
  EXPECT_FALSE(text_equal(std::string("a\0", 2), "a"));
}

}  // namespace
}  // namespace tunecut
