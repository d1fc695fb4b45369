// The screen rules as transitions: (cursor, input) -> (cursor, screen actions), on a small
// screen of W=10 columns and R=5 rows (text area rows 1 to 4, row 5 outside it).
#include "base/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace tunecut {
namespace {

constexpr int W = 10;
constexpr int R = 5;

std::string describe(const ScreenActions& actions) {
  std::string out;
  for (const ScreenAction& a : actions) {
    if (!out.empty()) out += ' ';
    const std::string at = "@" + std::to_string(a.row) + "," + std::to_string(a.column);
    switch (a.kind) {
      case ScreenAction::show:
        out += (a.byte > 32 && a.byte < 127) ? std::string(1, static_cast<char>(a.byte))
                                             : "#" + std::to_string(a.byte);
        out += at;
        break;
      case ScreenAction::scroll_text_area:
        out += "scroll";
        break;
      case ScreenAction::clear_screen:
        out += "clear";
        break;
      case ScreenAction::clear_text_area:
        out += "clear-area";
        break;
      case ScreenAction::clear_row_rest:
        out += "clear-rest" + at;
        break;
      case ScreenAction::bell:
        out += "bell";
        break;
    }
  }
  return out;
}

ScreenModel used_model(CursorPosition cursor, bool held = false) {
  ScreenModel m = start_screen_model(W, R, {1, 1});
  m.cursor = cursor;
  m.held_prefix = held;
  m.screen_used = true;
  return m;
}

struct ByteCase {
  CursorPosition from;
  bool held;
  int byte;
  CursorPosition to;
  const char* actions;
};

TEST(ScreenModel, OneByteAndTheBytePairs) {
  const ByteCase cases[] = {
      // Plain bytes: shown at the cursor, the deferred wrap at column W+1.
      {{1, 1}, false, 'A', {1, 2}, "A@1,1"},
      {{1, 10}, false, 'A', {1, 11}, "A@1,10"},       // the row is full, no wrap yet
      {{1, 11}, false, 'A', {2, 2}, "A@2,1"},         // the wrap comes with the next byte
      {{4, 11}, false, 'A', {4, 2}, "scroll A@4,1"},  // the text area's bottom row scrolls
      {{5, 11}, false, 'A', {4, 2}, "scroll A@4,1"},  // from row R back into the text area
      {{5, 3}, false, 'A', {5, 4}, "A@5,3"},          // row R itself can be written
      // Controls are glyphs: no line feed, bell, tab.
      {{2, 4}, false, 10, {2, 5}, "#10@2,4"},
      {{2, 4}, false, 7, {2, 5}, "#7@2,4"},
      {{2, 4}, false, 9, {2, 5}, "#9@2,4"},
      {{2, 4}, false, 0, {2, 5}, "#0@2,4"},
      {{2, 4}, false, 27, {2, 5}, "#27@2,4"},
      // Byte 13 is the line end.
      {{2, 5}, false, 13, {3, 1}, ""},
      {{2, 11}, false, 13, {3, 1}, ""},  // a full row and a line end: one row, not two
      {{4, 5}, false, 13, {4, 1}, "scroll"},
      {{5, 5}, false, 13, {4, 1}, "scroll"},
      // 255 is held and shows nothing by itself.
      {{2, 5}, false, 255, {2, 5}, ""},
      // The byte after a held 255.
      {{2, 5}, true, 255, {2, 6}, "#255@2,5"},
      {{2, 11}, true, 255, {3, 2}, "#255@3,1"},
      {{2, 5}, true, 13, {3, 1}, ""},
      {{2, 5}, true, 10, {3, 1}, ""},
      {{4, 5}, true, 10, {4, 1}, "scroll"},
      {{2, 5}, true, 7, {2, 5}, "bell"},
      {{2, 5}, true, 8, {2, 4}, "#32@2,4"},
      {{2, 1}, true, 8, {2, 1}, ""},
      {{2, 11}, true, 8, {2, 10}, "#32@2,10"},
      {{2, 1}, true, 9, {2, 9}, ""},
      {{2, 5}, true, 9, {2, 9}, ""},
      {{2, 9}, true, 9, {2, 11}, ""},  // the next stop, 17, lies beyond the row
      {{3, 7}, true, 11, {1, 1}, ""},
      {{3, 7}, true, 12, {1, 1}, "clear-area"},
      {{2, 5}, true, 21, {2, 5}, "clear-rest@2,5"},
      {{2, 11}, true, 21, {2, 11}, ""},
      {{2, 5}, true, 28, {2, 6}, ""},
      {{2, 10}, true, 28, {2, 10}, ""},
      {{2, 5}, true, 29, {2, 4}, ""},
      {{2, 1}, true, 29, {2, 1}, ""},
      {{2, 11}, true, 29, {2, 10}, ""},
      {{2, 5}, true, 30, {1, 5}, ""},
      {{1, 5}, true, 30, {1, 5}, ""},
      {{2, 5}, true, 31, {3, 5}, ""},
      {{4, 5}, true, 31, {4, 5}, ""},  // not out of the text area
      {{5, 5}, true, 31, {5, 5}, ""},
      {{2, 5}, true, 'A', {2, 5}, ""},  // any other pair shows nothing
      {{2, 5}, true, 0, {2, 5}, ""},
  };
  for (const ByteCase& c : cases) {
    ScreenModel m = used_model(c.from, c.held);
    ScreenActions actions;
    screen_put_byte(m, static_cast<unsigned char>(c.byte), actions);
    const std::string input = "from=" + std::to_string(c.from.row) + "," +
                              std::to_string(c.from.column) + " held=" + std::to_string(c.held) +
                              " byte=" + std::to_string(c.byte);
    EXPECT_EQ(m.cursor, c.to) << input << " -> " << m.cursor.row << "," << m.cursor.column;
    EXPECT_EQ(describe(actions), c.actions) << input;
    EXPECT_EQ(m.held_prefix, !c.held && c.byte == 255) << input;
  }
}

TEST(ScreenModel, LineEnd) {
  const struct {
    CursorPosition from;
    CursorPosition to;
    const char* actions;
  } cases[] = {
      {{1, 1}, {2, 1}, ""},        // an empty line
      {{3, 11}, {4, 1}, ""},       // after a row of exactly W bytes
      {{4, 6}, {4, 1}, "scroll"},  // the bottom of the text area
      {{5, 6}, {4, 1}, "scroll"},  // row R: back to R-1, which scrolls
  };
  for (const auto& c : cases) {
    ScreenModel m = used_model(c.from, /*held=*/true);
    ScreenActions actions;
    screen_line_end(m, actions);
    EXPECT_EQ(m.cursor, c.to) << "from=" << c.from.row << "," << c.from.column;
    EXPECT_EQ(describe(actions), c.actions) << "from=" << c.from.row << "," << c.from.column;
    EXPECT_FALSE(m.held_prefix) << "the line end takes a held 255";
  }
}

TEST(ScreenModel, PrintItemRoomCheck) {
  const struct {
    CursorPosition from;
    std::string item;
    CursorPosition to;
    const char* actions;
  } cases[] = {
      {{1, 8}, "abcd", {2, 5}, "a@2,1 b@2,2 c@2,3 d@2,4"},  // 4 > 10-7: a new line first
      {{1, 8}, "abc", {1, 11}, "a@1,8 b@1,9 c@1,10"},       // fits exactly
      {{1, 1},
       "abcdefghijkl",
       {2, 3},  // column 1: no check, it wraps
       "a@1,1 b@1,2 c@1,3 d@1,4 e@1,5 f@1,6 g@1,7 h@1,8 i@1,9 j@1,10 k@2,1 l@2,2"},
      {{1, 11}, "", {1, 11}, ""},  // an empty item never breaks the line
      {{1, 11}, "x", {2, 2}, "x@2,1"},
      {{4, 9}, "xyz", {4, 4}, "scroll x@4,1 y@4,2 z@4,3"},
  };
  for (const auto& c : cases) {
    ScreenModel m = used_model(c.from);
    ScreenActions actions;
    screen_put_item(m, c.item, actions);
    EXPECT_EQ(m.cursor, c.to) << "item=" << c.item;
    EXPECT_EQ(describe(actions), c.actions) << "item=" << c.item;
  }
}

TEST(ScreenModel, RoomCheckOnAnEightyColumnScreen) {
  const struct {
    int length, column;
    bool line_end;
  } cases[] = {
      {10, 75, true},  // 10 > 80-74
      {6, 75, false}, {7, 75, true}, {0, 75, false}, {100, 1, false}, {1, 81, true}, {0, 81, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(needs_line_end(c.length, 80, c.column), c.line_end)
        << "length=" << c.length << " column=" << c.column;
}

TEST(ScreenModel, StartOnTheLastRowScrollsOnceBeforeTheFirstUse) {
  const struct {
    CursorPosition start;
    CursorPosition cursor;
    bool pending;
  } starts[] = {
      {{5, 1}, {4, 1}, true},  {{5, 7}, {4, 7}, true},
      {{3, 7}, {3, 7}, false}, {{40, 99}, {4, 10}, true},  // clamped to the screen first
      {{0, 0}, {1, 1}, false},
  };
  for (const auto& s : starts) {
    ScreenModel m = start_screen_model(W, R, s.start);
    EXPECT_EQ(m.cursor, s.cursor) << "start=" << s.start.row << "," << s.start.column;
    EXPECT_EQ(m.fresh_row_pending, s.pending) << "start=" << s.start.row;
    EXPECT_FALSE(m.screen_used);
  }

  ScreenModel m = start_screen_model(W, R, {5, 1});
  ScreenActions actions;
  screen_put_item(m, "ab", actions);
  screen_line_end(m, actions);
  screen_put_byte(m, 'c', actions);
  EXPECT_EQ(describe(actions), "scroll a@4,1 b@4,2 scroll c@4,1");
  EXPECT_TRUE(m.screen_used);

  ScreenModel cleared = start_screen_model(W, R, {5, 1});
  actions.clear();
  screen_clear(cleared, actions);
  EXPECT_EQ(describe(actions), "scroll clear");

  ScreenModel untouched = start_screen_model(W, R, {5, 1});
  actions.clear();
  screen_put_item(untouched, "", actions);
  EXPECT_EQ(describe(actions), "");
  EXPECT_FALSE(untouched.screen_used) << "an empty item does not touch the screen";
}

TEST(ScreenModel, ClearAndReclaim) {
  ScreenModel m = used_model({3, 4}, /*held=*/false);
  ScreenActions actions;
  screen_clear(m, actions);
  EXPECT_EQ(describe(actions), "clear");
  EXPECT_EQ(m.cursor, (CursorPosition{1, 1}));

  screen_reclaim(m, {5, 3});
  EXPECT_EQ(m.cursor, (CursorPosition{5, 3})) << "no last-row adjustment after a command";
  EXPECT_FALSE(m.fresh_row_pending);
  screen_reclaim(m, {30, 200});
  EXPECT_EQ(m.cursor, (CursorPosition{5, 10}));
}

}  // namespace
}  // namespace tunecut
