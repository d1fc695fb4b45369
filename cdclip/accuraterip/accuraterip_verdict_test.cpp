// A track's verdict: its v1 or v2 sum against every block, the confidences summed.
#include "cdclip/accuraterip/accuraterip_verdict.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

using Kind = TrackVerdict::Kind;

AnswerBlock block(std::vector<AnswerTrack> tracks) { return {{}, std::move(tracks)}; }

TEST(AccurateRipVerdict, SumsTheConfidencesOfTheBlocksTheTrackMatches) {
  const Sums copy{0x1234, 0xAAAA0001, 0xBBBB0002};
  // Track 2 (index 1) in each block; track 1 holds the copy's sums too, and must not count.
  const DatabaseAnswer answer{
      DatabaseState::found,
      {block({{50, 0xAAAA0001, 0}, {3, 0xAAAA0001, 0}}),  // v1 matches: 3
       block({{50, 0xBBBB0002, 0}, {4, 0xBBBB0002, 0}}),  // v2 matches: 4
       block({{50, 0xAAAA0001, 0}, {9, 0xCCCC0003, 0}}),  // another pressing
       block({{50, 0xAAAA0001, 0}})}};                    // a block too short for it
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
    EXPECT_EQ(got.is_verified(), c.verdict.kind == Kind::confidence) << c.what;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
