// The alignment vote against a scripted drive: a copy at its place, a copy a sample off, a
// drive that slips now and then, silence, and a drive that reads nothing.
#include "cdclip/copy/read_alignment.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cdclip/disc/cd_audio.h"
#include "testing/cdclip/fake_disc_reader.h"

namespace tunecut::cdclip {
namespace {

using Fault = FakeDiscReader::Fault;

constexpr std::int32_t disc_sectors = 1200;
const TrackWindow track{300, 600, 0, false};

TEST(ReadAlignment, ACopyIsAtItsPlaceOnlyWhenAClearMajorityOfProbesFindItThere) {
  struct Case {
    const char* name;
    int copy_late;             // samples the copy holds the disc's audio late
    int reader_offset;         // the scripted drive's own read offset
    std::map<int, int> slips;  // read command -> samples late
    bool silence = false;      // the disc holds nothing but silence
    bool unreadable = false;   // every sector of the track refuses to read
    bool established;
    std::string seen;
  };
  std::map<int, int> every_fourth;
  for (int command = 1; command < 80; command += 4)
    every_fourth[command] = command % 8 == 1 ? 30 : -7;
  const Case cases[] = {
      {"at its place", 0, 0, {}, false, false, true, "seen at 0 samples"},
      {"a sample late", 1, 0, {}, false, false, false, "seen at -1 sample"},
      // The drive delivers 2 samples late, uncorrected: the copy holds what it gives.
      {"a drive's own offset", 0, 2, {}, false, false, false, "seen at +2 samples"},
      {"a quarter of the reads slip", 0, 0, every_fourth, false, false, true,
       "seen at -7, 0 and +30 samples"},
      {"a sample late, and some reads slip by as much",
       1,
       0,
       {{2, 1}, {5, 1}, {9, 1}},
       false,
       false,
       false,
       "seen at -1 and 0 samples"},
      {"silence", 3, 0, {}, true, false, true, "no read could tell where"},
      {"nothing readable", 0, 0, {}, false, true, false, "no read could tell where"},
  };
  for (const Case& c : cases) {
    FakeDiscReader reader(disc_sectors);
    reader.read_offset_samples = c.reader_offset;
    reader.slips = c.slips;
    if (c.unreadable)
      for (std::int32_t s = 290; s < 910; ++s) reader.faults[s] = {Fault::unreadable, 0};
    auto copy_sector = [&](std::int32_t index, std::span<std::uint8_t> audio) {
      const std::int64_t from =
          (static_cast<std::int64_t>(track.first_sector + index) * 588 - c.copy_late) * 4;
      for (std::size_t b = 0; b < audio.size(); ++b)
        audio[b] = c.silence ? 0 : reader.disc_byte(from + static_cast<std::int64_t>(b));
    };
    if (c.silence) reader.silent = true;
    const AlignmentVote vote = vote_on_alignment(reader, track, copy_sector, PassLimits{});
    EXPECT_EQ(vote.established, c.established) << c.name;
    EXPECT_EQ(vote.seen_text(), c.seen) << c.name;
    EXPECT_LE(vote.agreeing + vote.others() + vote.no_vote, AlignmentRule{}.most_probes) << c.name;
    // Every probe a read of its own, far from a pass's starts and from each other.
    EXPECT_GE(reader.cache_defeats, 1) << c.name;
  }
}

TEST(ReadAlignment, ProbeSpotsSpreadOverTheTrackAndNeverStartWhereAPassReads) {
  for (const std::int32_t length : {1, 3, 40, 600, 20000}) {
    const std::vector<std::int32_t> spots = probe_spots(length, 64);
    ASSERT_EQ(spots.size(), 64u) << length;
    for (const std::int32_t spot : spots) {
      EXPECT_GE(spot, 0) << length;
      EXPECT_LT(spot, length) << length;
      if (length > 3) {
        EXPECT_NE((spot - 1) % 128, 0) << length << " at " << spot;
      }
    }
    if (length >= 600) {
      // The first 16 already reach both ends of the track, and no two of them overlap.
      std::vector<std::int32_t> first(spots.begin(), spots.begin() + 16);
      std::sort(first.begin(), first.end());
      EXPECT_LT(first.front(), length / 8) << length;
      EXPECT_GT(first.back(), length - length / 8) << length;
      for (std::size_t i = 1; i < first.size(); ++i) EXPECT_GT(first[i] - first[i - 1], 3);
    }
  }
}

}  // namespace
}  // namespace tunecut::cdclip
