// The stream rules byte for byte: what reaches standard output, and the column count.
#include "base/console/stdout_route.h"

#include <gtest/gtest.h>

namespace tunecut {
namespace {

TEST(StdoutRoute, BytesAndColumnCount) {
  const struct {
    int count_before;
    bool held;
    int byte;
    std::string written;
    int count_after;
  } cases[] = {
      {1, false, 'A', "A", 2},
      {5, false, 13, "\r\n", 1},
      {5, false, 10, "\r\n", 1},
      {5, false, 11, "\x0b", 1},
      {5, false, 12, "\x0c", 1},
      {5, false, 0, "", 5},  // byte 0 is not written
      {5, false, 7, "\x07", 6},
      {200, false, 'x', "x", 201},  // the count does not wrap at 256
      // Tab stops at 1, 9, 17, 25...
      {1, false, 9, "\t", 9},
      {5, false, 9, "\t", 9},
      {8, false, 9, "\t", 9},
      {9, false, 9, "\t", 17},
      {16, false, 9, "\t", 17},
      {17, false, 9, "\t", 25},
      // 255 is held; the byte after it follows the rules, the 255 is dropped.
      {5, false, 255, "", 5},
      {5, true, 255, "\xff", 6},
      {5, true, 'A', "A", 6},
      {5, true, 13, "\r\n", 1},
      {5, true, 0, "", 5},
  };
  for (const auto& c : cases) {
    StdoutRoute route;
    route.column_count = c.count_before;
    route.held_prefix = c.held;
    std::string out;
    stdout_put_byte(route, static_cast<unsigned char>(c.byte), out);
    const std::string input = "count=" + std::to_string(c.count_before) +
                              " held=" + std::to_string(c.held) + " byte=" + std::to_string(c.byte);
    EXPECT_EQ(out, c.written) << input;
    EXPECT_EQ(route.column_count, c.count_after) << input;
    EXPECT_EQ(route.held_prefix, !c.held && c.byte == 255) << input;
  }
}

TEST(StdoutRoute, ItemsNeverWrapButTakeTheRoomCheck) {
  const struct {
    int count_before;
    std::string item;
    std::string written;
  } cases[] = {
      {1, std::string(100, 'a'), std::string(100, 'a')},  // one line of 100 bytes
      {75, "0123456789", "\r\n0123456789"},               // 10 > 80-74
      {75, "012345", "012345"},
      {75, "", ""},
      {101, "x", "\r\nx"},  // past the screen width: any item starts a new line
  };
  for (const auto& c : cases) {
    StdoutRoute route;
    route.column_count = c.count_before;
    std::string out;
    stdout_put_item(route, c.item, out);
    EXPECT_EQ(out, c.written) << "count=" << c.count_before << " item=" << c.item;
  }
}

TEST(StdoutRoute, HeldPrefixCrossesItemsAndEndsAtTheLineEnd) {
  StdoutRoute route;
  std::string out;
  stdout_put_item(route, "a\xff", out);
  stdout_put_item(route,
                  "\xff"
                  "b\xff",
                  out);
  stdout_line_end(route, out);
  stdout_put_item(route, "c", out);
  EXPECT_EQ(out,
            "a\xff"
            "b\r\nc");
}

}  // namespace
}  // namespace tunecut
