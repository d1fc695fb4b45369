// Command-line parsing: the speed, the short form, lists and ranges, and the three
// reasons to stop, as a table of command tails.
#include "tunecut/parse_command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/error/error.h"

namespace tunecut {
namespace {

struct Case {
  std::string tail;
  ParseResult result;
  float speed;
  std::vector<float> entries;  // the table after parsing (also after bad_track_list)
};

std::vector<float> entries_of(const TrackTable& table) {
  std::vector<float> out;
  for (int i = 1; i <= static_cast<int>(table.count); ++i) out.push_back(table.slots[i]);
  return out;
}

TEST(ParseCommandLine, TableOfTails) {
  using R = ParseResult;
  const std::vector<Case> cases = {
      {"4 7", R::parsed, 4, {7}},
      {"4 2.5", R::parsed, 4, {2.5f}},  // the short form keeps the fraction
      {"4 2.5,3", R::parsed, 4, {2, 3}},
      {"4.9 1", R::parsed, 4, {1}},
      {"0.9 1", R::illegal_speed, 0, {}},
      {"-2 1", R::illegal_speed, -2, {}},
      {"X 1", R::illegal_speed, 0, {}},  // no number reads as 0
      {"4 1,3,6-9,12,15-13", R::parsed, 4, {1, 3, 6, 7, 8, 9, 12, 15, 14, 13}},
      {"4 9-7", R::parsed, 4, {9, 8, 7}},
      {"4 5-5", R::parsed, 4, {5}},
      {"4 1,2,", R::parsed, 4, {1, 2}},
      {"4 3--1", R::parsed, 4, {3, 2, 1, 0, -1}},  // the end is read from '-1'
      {"4 3-1-2", R::parsed, 4, {3, 2, 1}},        // '1-2' reads as 1
      {"4 3-", R::parsed, 4, {3, 2, 1, 0}},        // an empty end reads as 0
      {"4 1,,2", R::parsed, 4, {1, 0, 2}},
      {"4 ,", R::parsed, 4, {0}},
      {"4 ", R::parsed, 4, {0}},
      {"4 1 2", R::parsed, 4, {12}},  // blanks inside a number are passed over
      {"4 1, 3", R::parsed, 4, {1, 3}},
      {"4 5ABC", R::parsed, 4, {5}},
      {"4 2.99999999", R::parsed, 4, {3}},          // held, never floored
      {"4 2.99999999,5", R::parsed, 4, {2, 5}},     // floored before it is held
      {"4 2.99999999-5", R::parsed, 4, {3, 4, 5}},  // held as 3, then floored
      {"4 -3", R::bad_track_list, 4, {}},
      {"4 -", R::bad_track_list, 4, {}},
      {"4 1,-3", R::bad_track_list, 4, {1}},
      {"4", R::bad_command_line, 0, {}},
      {"4 3,3", R::parsed, 4, {3, 3}},
  };
  for (const Case& c : cases) {
    std::string text = c.tail;
    float speed = 0;
    TrackTable table;
    EXPECT_EQ(parse_command_line(text, speed, table), c.result) << "tail=" << c.tail;
    if (c.result != R::bad_command_line) {
      EXPECT_EQ(speed, c.speed) << "tail=" << c.tail;
    }
    EXPECT_EQ(entries_of(table), c.entries) << "tail=" << c.tail;
  }
}

TEST(ParseCommandLine, ValuesThatCannotBeHeldRaiseOverflow) {
  for (std::string tail : {"4 1E39", "1E39 1", "4 1E39-2", "4 1,1E39"}) {
    float speed = 0;
    TrackTable table;
    try {
      parse_command_line(tail, speed, table);
      ADD_FAILURE() << "no error for tail=" << tail;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.number, 6) << "tail=" << tail;
    }
  }
}

TEST(ParseCommandLine, MoreThan255EntriesAreRefusedNotCut) {
  struct Limit {
    std::string tail;
    ParseResult result;
    int count;
  };
  const std::vector<Limit> cases = {
      {"4 1-255", ParseResult::parsed, 255},
      {"4 255-1", ParseResult::parsed, 255},
      {"4 1-256", ParseResult::bad_track_list, 255},
      {"4 1-200,1-56", ParseResult::bad_track_list, 255},
      {"4 1-1E7", ParseResult::bad_track_list, 255},
      // Above 2^24 adding 1 to a single changes nothing: the range would never end.
      {"4 16777216-16777220", ParseResult::bad_track_list, 255},
  };
  for (const Limit& c : cases) {
    std::string text = c.tail;
    float speed = 0;
    TrackTable table;
    EXPECT_EQ(parse_command_line(text, speed, table), c.result) << "tail=" << c.tail;
    EXPECT_EQ(table.count, c.count) << "tail=" << c.tail;
  }
}

}  // namespace
}  // namespace tunecut
