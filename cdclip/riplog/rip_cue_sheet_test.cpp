// The names that the cue sheet of a rip gives the other tracks' copies, what it makes of
// outside text, and how it lays out data tracks.
#include "cdclip/riplog/rip_cue_sheet.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tunecut::cdclip {
namespace {

// A name is a pattern only when its last run of digits, with any zeros in front, equals the number
// of the track copied. That run is then replaced at its own width: 002 becomes 012 and 07 becomes
// 12, while a single 3 grows to 12. Where the digits differ, as 5 for track 2, or there are none,
// the other tracks fall back to TRACK and three digits.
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
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string own = std::string(c.wav).substr(std::string(c.wav).rfind('/') + 1);
    // The copied track keeps its real name even in the fallback cases: take5.wav stays take5.wav
    // for track 2, though track 1 becomes TRACK001.wav.
    EXPECT_EQ(name(c.track), own) << c.wav;
  }
}

// Two audio tracks whose metadata a damaged image or drive could give.
class TwoTracks final : public Disc {
 public:
  int first_track() const override { return 1; }
  int last_track() const override { return 2; }
  // Track 1 covers sectors 0 to 99 and track 2 sectors 100 to 199, so the disc ends at 200.
  TrackSpan track(int number) const override { return {number, (number - 1) * 100, 100, true}; }
  bool is_image() const override { return true; }
  bool set_speed(int) override { return true; }
  // A sheet is made from a const Disc, which cannot call this non-const member, so an empty result
  // is enough.
  SectorsRead read(const TrackSpan&, std::int32_t, std::int32_t, std::span<std::uint8_t>) override {
    return {};
  }
  DiscMetadata metadata() const override { return metadata_; }
  DiscMetadata metadata_;
};

// The catalog number has 13 characters and the ISRC 12, the right lengths for both, so only a
// check of the characters themselves can reject them. Neither gets a line in the sheet. Free text
// is kept but changed: in quoted fields a double quote becomes a single one and a control
// character a space, and in a remark the carriage return becomes a question mark.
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

// A disc of the spans given, as a drive gives them: with data tracks, pregaps at the end
// of the track before, a lead-out after the last track.
class SpanDisc final : public Disc {
 public:
  SpanDisc(std::vector<TrackSpan> spans, std::map<int, std::int32_t> held = {})
      : spans_(std::move(spans)), held_(std::move(held)) {}
  int first_track() const override { return spans_.front().number; }
  int last_track() const override { return spans_.back().number; }
  TrackSpan track(int number) const override {
    // The spans must be in order and without missing numbers, since the index is just the distance
    // from the first number.
    return spans_[static_cast<std::size_t>(number - first_track())];
  }
  std::int32_t held_pregap_sectors(int number) const override {
    // A track that is not in the map has no pregap held in the track before it.
    return held_.contains(number) ? held_.at(number) : 0;
  }
  bool is_image() const override { return false; }
  bool set_speed(int) override { return true; }
  SectorsRead read(const TrackSpan&, std::int32_t, std::int32_t, std::span<std::uint8_t>) override {
    return {};
  }

 private:
  std::vector<TrackSpan> spans_;
  std::map<int, std::int32_t> held_;
};

// The sheet after its REM DISCID line.
std::string sheet_of(const Disc& disc) {
  const RipCueSheet sheet = rip_cue_sheet(disc, rip_file_names("TRACK01.wav", 1));
  // This does not stop the test. When there is a problem the text is empty, find gives npos, and
  // the substr below starts at 0 and returns an empty string.
  EXPECT_EQ(sheet.problem, "");
  return sheet.text.substr(sheet.text.find('\n') + 1);
}

TEST(RipCueSheet, ADataTrackIsARemarkOfItsLengthWhereItLies) {
  const std::string one = "FILE \"TRACK01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  const std::string two = "FILE \"TRACK02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
  // Lengths are minutes, seconds and 75ths. In the first case the audio ends at 220 and the data
  // starts at 11620, exactly 11400 later, so no gap is written; at 11695 the 75 sectors left over
  // become a POSTGAP of one second. In the mixed-mode case the data track loses the 30 sectors
  // held for track 2: 470 is 00:06:20. Track 3's 20 held sectors begin at 100 - 20 = 80 in
  // TRACK02.wav, hence INDEX 00 at 00:01:05.
  const struct {
    const char* name;
    SpanDisc disc;
    std::string sheet;
  } cases[] = {
      {"an enhanced CD, its data a session's gap after the audio",
       SpanDisc({{1, 0, 100, true}, {2, 100, 120, true}, {3, 11620, 300, false}}),
       one + two + "REM SESSION 02\nREM DATA TRACK 03 00:04:00\n"},
      {"an enhanced CD whose session gap is a second longer: silence after the audio",
       SpanDisc({{1, 0, 100, true}, {2, 100, 120, true}, {3, 11695, 300, false}}),
       one + two + "    POSTGAP 00:01:00\nREM SESSION 02\nREM DATA TRACK 03 00:04:00\n"},
      {"a mixed-mode CD: the pregap at the end of the data track is in no file",
       SpanDisc({{1, 0, 500, false}, {2, 500, 100, true}, {3, 600, 100, true}}, {{2, 30}, {3, 20}}),
       "REM DATA TRACK 01 00:06:20\n"
       "FILE \"TRACK02.wav\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:00:30\n    INDEX 01 00:00:00\n"
       "  TRACK 03 AUDIO\n    INDEX 00 00:01:05\n"
       "FILE \"TRACK03.wav\" WAVE\n    INDEX 01 00:00:00\n"},
      {"a data track between two audio tracks",
       SpanDisc({{1, 0, 100, true}, {2, 100, 200, false}, {3, 300, 100, true}}),
       one + "REM DATA TRACK 02 00:02:50\n" +
           "FILE \"TRACK03.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_of(c.disc), c.sheet) << c.name;
}

TEST(RipCueSheet, ADiscWhoseDataTracksNoSheetCanPlaceHasNoneAndSaysWhy) {
  // The audio of the first case ends at 220, and 5000 - 220 gives the 4780 in the message.
  const struct {
    SpanDisc disc;
    std::string problem;
  } cases[] = {
      // Read back, a data track after the audio opens a second session.
      {SpanDisc({{1, 0, 100, true}, {2, 100, 120, true}, {3, 5000, 300, false}}),
       "data track 3 starts 4780 sectors after the audio ends, fewer than the 11400 before the "
       "second session that it would open"},
      {SpanDisc({{1, 40, 100, false}, {2, 140, 120, true}}),
       "data track 1 starts 40 sectors after the start of the disc, which no line of the sheet "
       "can hold"},
      {SpanDisc({{1, 0, 100, false}, {2, 100, 120, false}}), "the disc has no audio track"},
  };
  for (const auto& c : cases) {
    const RipCueSheet sheet = rip_cue_sheet(c.disc, rip_file_names("TRACK01.wav", 1));
    // A problem leaves no partial sheet behind.
    EXPECT_EQ(sheet.text, "");
    EXPECT_EQ(sheet.problem, c.problem);
  }
}

}  // namespace
}  // namespace tunecut::cdclip
