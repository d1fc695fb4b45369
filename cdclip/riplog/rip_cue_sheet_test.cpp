// The names that the cue sheet of a rip gives the other tracks' copies.
#include "cdclip/riplog/rip_cue_sheet.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

TEST(RipCueSheet, NamesTheOtherCopiesAsTheOneCopiedWithTheirNumberInItsPlace) {
  struct Case {
    const char* wav;
    int track;
    const char* track_1;
    const char* track_12;
  };
  const Case cases[] = {
      {"rip/TRACK002.wav", 2, "TRACK001.wav", "TRACK012.wav"},
      {"07 Song.wav", 7, "01 Song.wav", "12 Song.wav"},
      {"disc2-t3.wav", 3, "disc2-t1.wav", "disc2-t12.wav"},  // the last digits only
      {"take5.wav", 2, "TRACK001.wav", "TRACK012.wav"},      // not the track's number
      {"song.wav", 2, "TRACK001.wav", "TRACK012.wav"},
  };
  for (const Case& c : cases) {
    const auto name = rip_file_names(c.wav, c.track);
    EXPECT_EQ(name(1), c.track_1) << c.wav;
    EXPECT_EQ(name(12), c.track_12) << c.wav;
    const std::string own = std::string(c.wav).substr(std::string(c.wav).rfind('/') + 1);
    EXPECT_EQ(name(c.track), own) << c.wav;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
