// A track's verdict: its v1 or v2 sum against every block, the confidences summed.
#include "cdclip/accuraterip/accuraterip_verdict.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cdclip/disc/cd_audio.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {
namespace {

using Kind = TrackVerdict::Kind;

// Checks both forms of verdict_for, and the text shown for each result, against database answers
// built by hand. The first test needs no audio: its sums and confidences are plain constants. The
// second sums generated audio at three known shifts and plants those sums in blocks, so the offset
// that the search must find is known beforehand.
AnswerBlock block(std::vector<AnswerTrack> tracks) { return {{}, std::move(tracks)}; }

TEST(AccurateRipVerdict, SumsTheConfidencesOfTheBlocksTheTrackMatches) {
  // The matching never looks at the first sum. The v1 and v2 values differ, so each block below
  // can match through one of them only.
  const Sums copy{0x1234, 0xAAAA0001, 0xBBBB0002};
  // Track 2 (index 1) in each block; track 1 holds the copy's sums too, and must not count.
  const DatabaseAnswer answer{
      DatabaseState::found,
      {block({{50, 0xAAAA0001, 0}, {3, 0xAAAA0001, 0}}),  // v1 matches: 3
       block({{50, 0xBBBB0002, 0}, {4, 0xBBBB0002, 0}}),  // v2 matches: 4
       block({{50, 0xAAAA0001, 0}, {9, 0xCCCC0003, 0}}),  // another pressing
       block({{50, 0xAAAA0001, 0}})}};                    // a block too short for it
  // 3 + 4 = 7. Had track 1 been read instead, its four entries of 50 would have given 200.
  EXPECT_EQ(verdict_for(answer, 1, copy), (TrackVerdict{Kind::confidence, 7}));

  struct Case {
    const char* what;
    DatabaseAnswer answer;
    std::size_t index;
    TrackVerdict verdict;
    const char* text;
  };
  const Case cases[] = {
      {"another pressing only",
       {DatabaseState::found, {block({{9, 0xCCCC0003, 0}})}},
       0,
       {Kind::no_match, 0},
       "AccurateRip: no match"},
      // A slot of no confidence is the database's blank (a data track, a track too short).
      {"a blank slot",
       {DatabaseState::found, {block({{0, 0xAAAA0001, 0}})}},
       0,
       {Kind::no_match, 0},
       "AccurateRip: no match"},
      {"past the blocks' tracks",
       {DatabaseState::found, {block({{5, 0xAAAA0001, 0}})}},
       1,
       {Kind::no_match, 0},
       "AccurateRip: no match"},
      {"one block",
       {DatabaseState::found, {block({{255, 0xBBBB0002, 0}})}},
       0,
       {Kind::confidence, 255},
       "AccurateRip: confidence 255"},
      {"not in the database",
       {DatabaseState::not_in_database, {}},
       0,
       {Kind::not_in_database, 0},
       "AccurateRip: not in database"},
      {"unreachable",
       {DatabaseState::unreachable, {}},
       0,
       {Kind::unreachable, 0},
       "AccurateRip: unreachable"},
      {"off", {DatabaseState::off, {}}, 0, {Kind::off, 0}, "AccurateRip: off"},
  };
  for (const Case& c : cases) {
    const TrackVerdict got = verdict_for(c.answer, c.index, copy);
    EXPECT_EQ(got, c.verdict) << c.what;
    EXPECT_EQ(verdict_text(got), c.text) << c.what;
    // Each expected match here has a confidence of at least 1, so the kind alone decides whether
    // the copy is verified.
    EXPECT_EQ(got.is_verified(), c.verdict.kind == Kind::confidence) << c.what;
  }
}

TEST(AccurateRipVerdict, ACopyThatMatchesNoBlockIsTriedAtEveryShiftOfAnotherPressing) {
  // A middle track of 30 sectors with 6 sectors of the disc on each side.
  constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;
  const std::vector<std::uint8_t> disc = track_audio(4, 42);
  // A CD sector holds 588 samples per channel, so the track starts at frame 3528. That leaves room
  // for the furthest shift tried: taken 2940 samples back, the track begins at frame 588, still
  // inside the disc.
  const std::int64_t start = 6 * frames_per_sector;
  // The source counts frames from the start of the track, so `first` is negative for audio before
  // it: -633 reads from disc frame 2895.
  const FrameSource frames = [&](std::int64_t first, std::span<std::uint8_t> out) {
    std::memcpy(out.data(), disc.data() + (start + first) * frame_bytes, out.size());
  };
  const TrackPlace place{30 * frames_per_sector, false, false};
  // The sums of the unshifted copy are what each case below passes as the copy's own. They match
  // in the first stage only where a block was given one of them.
  const Sums own = sums_at_shift(place, 0, frames);
  const Sums early = sums_at_shift(place, -633, frames);
  const Sums late = sums_at_shift(place, 2940, frames);
  // Stands for a pressing that no shift of this audio reaches.
  const Sums wrong{0, 0x12345678, 0x9abcdef0};
  auto answer = [](std::vector<AnswerBlock> blocks) {
    return DatabaseAnswer{DatabaseState::found, std::move(blocks)};
  };
  const struct {
    const char* what;
    DatabaseAnswer answer;
    TrackVerdict verdict;
    const char* text;
  } cases[] = {
      {"a pressing 633 samples early, its v2 sums",
       answer({block({{12, early.accuraterip_v2, 0}}), block({{3, wrong.accuraterip_v1, 0}})}),
       {Kind::confidence, 12, -633},
       "AccurateRip: confidence 12 at offset -633 (another pressing)"},
      {"two pressings: the more confident one, at the edge of the range, v1",
       answer({block({{2, early.accuraterip_v1, 0}}), block({{7, late.accuraterip_v1, 0}})}),
       {Kind::confidence, 7, 2940},
       "AccurateRip: confidence 7 at offset +2940 (another pressing)"},
      {"the copy's own place first",
       answer({block({{1, own.accuraterip_v2, 0}}), block({{7, late.accuraterip_v1, 0}})}),
       {Kind::confidence, 1, 0},
       "AccurateRip: confidence 1"},
      {"a blank slot at another shift",
       answer({block({{0, early.accuraterip_v2, 0}})}),
       {Kind::no_match, 0},
       "AccurateRip: no match"},
      {"no shift",
       answer({block({{5, wrong.accuraterip_v2, 0}})}),
       {Kind::no_match, 0},
       "AccurateRip: no match"},
  };
  for (const auto& c : cases) {
    // With two pressings, -633 is nearer and is taken first with confidence 2, then +2940 replaces
    // it with 7. In the case of the copy's own place, the first stage already finds confidence 1
    // and returns, so the 7 at +2940 is never looked for.
    const TrackVerdict got = verdict_for(c.answer, 0, own, place, frames);
    EXPECT_EQ(got, c.verdict) << c.what;
    EXPECT_EQ(verdict_text(got), c.text) << c.what;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
