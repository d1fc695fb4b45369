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

// Two audio tracks whose metadata a damaged image or drive could give.
class TwoTracks final : public Disc {
 public:
  int first_track() const override { return 1; }
  int last_track() const override { return 2; }
  TrackSpan track(int number) const override { return {number, (number - 1) * 100, 100, true}; }
  bool is_image() const override { return true; }
  bool set_speed(int) override { return true; }
  SectorsRead read(const TrackSpan&, std::int32_t, std::int32_t, std::span<std::uint8_t>) override {
    return {};
  }
  DiscMetadata metadata() const override { return metadata_; }
  DiscMetadata metadata_;
};

TEST(RipCueSheet, NoTextOfTheDiscBecomesALineOfItsOwn) {
  TwoTracks disc;
  disc.metadata_.catalog = "065263\nFILE x";
  disc.metadata_.title = "A \"Title\"\nFILE \"x.wav\" WAVE";
  disc.metadata_.remarks = {{"COMMENT", "a\rb"}};
  disc.metadata_.tracks[2].isrc = "AB\nFILE x.wa";
  disc.metadata_.tracks[2].performer = "P\x7f";
  const std::string sheet = rip_cue_sheet(disc, rip_file_names("TRACK01.wav", 1)).text;
  // The CDDB id: digit sums 2 + 3 of the starts, 2 seconds of disc, 2 tracks.
  EXPECT_EQ(sheet,
            "REM DISCID 05000202\nREM COMMENT a?b\nTITLE \"A 'Title' FILE 'x.wav' WAVE\"\n"
            "FILE \"TRACK01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "FILE \"TRACK02.wav\" WAVE\n  TRACK 02 AUDIO\n    PERFORMER \"P \"\n"
            "    INDEX 01 00:00:00\n");
}

}  // namespace
}  // namespace tunecut::cdclip
