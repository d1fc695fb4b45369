// The texts of the track loop: track texts, speed texts and the track command.
#include "tunecut/track_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunecut {
namespace {

TEST(TrackLoop, TrackTexts) {
  struct Case {
    float entry;
    const char* text;
  };
  const std::vector<Case> cases = {
      {5, "005"},    {12, "012"},   {123, "123"}, {1234, "234"},  // only the last three remain
      {0, "000"},    {-1, "001"},  // the minus sign stands in the first character
      {2.5f, "2.5"}, {0.5f, "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(track_text(c.entry), c.text) << "entry=" << c.entry;
}

TEST(TrackLoop, SpeedTextsAndCommands) {
  EXPECT_EQ(speed_text(4), "4");
  EXPECT_EQ(speed_text(1e7f), "1E+07");
  EXPECT_EQ(track_command("005", "4"), "$$$TMP$$.bat TRACK005.wav 005 4");
  EXPECT_EQ(track_command("2.5", "4"), "$$$TMP$$.bat TRACK2.5.wav 2.5 4");
  EXPECT_EQ(track_command("001", "1E+07"), "$$$TMP$$.bat TRACK001.wav 001 1E+07");
}

}  // namespace
}  // namespace tunecut
