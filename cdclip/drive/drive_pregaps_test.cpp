// The search for a drive's pregaps against the fake drive's Q sub-channel (its model, with
// no preloading): pregaps of many lengths, a Q that lags, bad CRCs, MCN and ISRC frames, a
// drive that refuses the Q or gives none that fits; and what it costs in reads.
#include "cdclip/drive/drive_pregaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "cdclip/drive/q_position.h"
#include "testing/fake_drive/drive_model.h"

namespace tunecut::cdclip {
namespace {

using testing::DiscTrack;
using testing::DriveConfig;
using testing::FakeDriveModel;
using testing::FakeDriveSetup;

// Every sector's audio reads as zeros. The pregap search looks only at the Q, so the audio needs
// no content of its own.
class SilentDisc final : public testing::DiscBytes {
 public:
  void read(std::int64_t, std::span<std::uint8_t> out) override {
    std::memset(out.data(), 0, out.size());
  }
};

// The Q reads of a fake drive, sent as READ CD commands to its model.
class ModelQReads final : public QReads {
 public:
  explicit ModelQReads(FakeDriveModel& model) : model_(model) {}
  // Goes through the model's command handling instead of asking it for Q directly, so refusals and
  // the command counts that the tests check come out as for a real READ CD.
  std::optional<std::vector<std::uint8_t>> read_q(std::int32_t first, std::int32_t count) override {
    // 0xBE is READ CD, and 0x04 in byte 1 asks for CD-DA sectors. The start sector follows in
    // bytes 2 to 5, highest byte first.
    std::uint8_t cdb[12] = {0xBE, 0x04};
    for (int i = 0; i < 4; ++i)
      cdb[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(first) >> (24 - 8 * i));
    // Only the lowest byte of the three-byte transfer length is filled, so `count` must stay below
    // 256. The search asks for at most 8 sectors.
    cdb[8] = static_cast<std::uint8_t>(count);
    // Byte 9 asks for the user data and byte 10 for the formatted Q, which makes each returned
    // block 2352 bytes of audio followed by q_bytes of Q.
    cdb[9] = 0x10;
    cdb[10] = 0x02;
    constexpr std::size_t block = 2352 + q_bytes;
    std::vector<std::uint8_t> data(block * static_cast<std::size_t>(count));
    // A refused command becomes nullopt, which the search takes as a refusal only while no usable
    // frame has been seen.
    if (!model_.command(cdb, data).good) return std::nullopt;
    std::vector<std::uint8_t> q;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto at = data.begin() + static_cast<std::ptrdiff_t>(block * i + 2352);
      q.insert(q.end(), at, at + q_bytes);
    }
    return q;
  }

 private:
  FakeDriveModel& model_;
};

// Ten audio tracks of `length` sectors each, with the pregaps given (track: sectors).
struct PregapDisc {
  // The tracks lie end to end, so track 5 starts at 12000 with the default length and all nine
  // boundaries qualify for the search. The pregaps go to the model alone; `spans` holds just what
  // a TOC would tell.
  PregapDisc(const std::map<int, std::int32_t>& pregaps, FakeDriveSetup setup = {},
             std::int32_t length = 3000, std::uint64_t seed = 1) {
    DriveConfig config;
    for (int n = 1; n <= 10; ++n) {
      DiscTrack t{n, true, (n - 1) * length, length};
      if (const auto it = pregaps.find(n); it != pregaps.end()) t.pregap_sectors = it->second;
      config.tracks.push_back(t);
      spans.push_back({n, t.first_sector, t.length_sectors, true});
    }
    config.setup = std::move(setup);
    config.faults.seed = seed;
    config.text.mcn = "0724384260910";
    // Taking n modulo 10 keeps the code at 12 characters: track 10 ends in 0.
    for (int n = 1; n <= 10; ++n) config.text.isrcs[n] = "GBAYE680001" + std::to_string(n % 10);
    model = std::make_unique<FakeDriveModel>(config, std::make_unique<SilentDisc>());
  }
  DrivePregaps find() {
    ModelQReads reads(*model);
    return find_drive_pregaps(spans, reads, {});
  }
  std::vector<TrackSpan> spans;
  std::unique_ptr<FakeDriveModel> model;
};

// The result must equal the map given to the disc, so a track without a pregap has to be absent
// rather than listed with 0.
TEST(DrivePregaps, FindsEachPregapFromTheQ) {
  FakeDriveSetup lagging;
  lagging.q_lag_sectors = 2;
  FakeDriveSetup noisy;
  noisy.q_crc_error_share = 0.2;
  FakeDriveSetup both = noisy;
  both.q_lag_sectors = 1;
  // 149 and 151 fall on either side of the two seconds tried first. The 1 of track 3 leaves a
  // single pregap sector, and the 2999 of track 9 leaves track 8 a single sector of its own, so
  // those sides need a second read to give two frames. Track 8 has no pregap.
  const std::map<int, std::int32_t> mixed = {{2, 150}, {3, 1},   {4, 2},    {5, 37},
                                             {6, 149}, {7, 151}, {9, 2999}, {10, 1500}};
  const struct {
    const char* name;
    std::map<int, std::int32_t> pregaps;
    FakeDriveSetup setup;
  } cases[] = {
      {"none", {}, {}},
      {"two seconds each",
       {{2, 150}, {3, 150}, {4, 150}, {5, 150}, {6, 150}, {7, 150}, {8, 150}, {9, 150}, {10, 150}},
       {}},
      {"of many lengths", mixed, {}},
      {"a Q that lags the audio", mixed, lagging},
      {"a fifth of the Q with bad CRCs", mixed, noisy},
      {"bad CRCs and a lag", mixed, both},
  };
  for (const auto& c : cases) {
    // The seed goes to the model's faults, so the noisy cases do not rest on one pattern of bad
    // CRCs.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      PregapDisc disc(c.pregaps, c.setup, 3000, seed);
      const DrivePregaps found = disc.find();
      EXPECT_TRUE(found.known) << c.name << ", seed " << seed;
      EXPECT_EQ(found.sectors, c.pregaps) << c.name << ", seed " << seed;
    }
  }
}

TEST(DrivePregaps, ReadsOneCommandATrackWithoutPregapsAndTwoForTwoSeconds) {
  PregapDisc none({});
  none.find();
  // The first read spans 3 sectors before a start to 4 after it. For track 2 that is 2997 to 3004,
  // where 2997 to 2999 name track 1 and settle the boundary at once.
  EXPECT_EQ(none.model->counts().read_commands, 9);
  EXPECT_EQ(none.model->counts().sectors_read, 9 * 8);

  std::map<int, std::int32_t> two_seconds;
  for (int n = 2; n <= 10; ++n) two_seconds[n] = 150;
  PregapDisc common(two_seconds);
  common.find();
  // The first read finds pregap frames, and the second goes to 150 sectors before the start. For
  // track 2 it covers 2847 to 2854, which holds both sides of the boundary at 2850.
  EXPECT_EQ(common.model->counts().read_commands, 18);

  PregapDisc odd(std::map<int, std::int32_t>{{5, 1234}});
  odd.find();
  // Eight tracks take one read each. Track 5 may take 14: the one at its start, the one at two
  // seconds, and 12 halvings, as 2 to the 12th is 4096 and exceeds 3000.
  EXPECT_LE(odd.model->counts().read_commands, 8 + 14) << "halving a track of 3000 sectors";
}

TEST(DrivePregaps, KnowsNothingWhenTheDriveGivesNoUsableQ) {
  FakeDriveSetup refusing;
  refusing.subchannel_q = false;
  PregapDisc refused({{2, 150}}, refusing);
  const DrivePregaps no_q = refused.find();
  EXPECT_FALSE(no_q.known);
  EXPECT_TRUE(no_q.sectors.empty());
  EXPECT_EQ(refused.model->counts().subchannel_reads, 1) << "no more reads after a refusal";

  FakeDriveSetup spoiled;
  spoiled.q_crc_error_share = 1;
  PregapDisc garbage({{2, 150}}, spoiled);
  EXPECT_FALSE(garbage.find().known);
  // These reads succeed but yield no valid frame, so the search goes on until its third read and
  // then gives up.
  EXPECT_LE(garbage.model->counts().read_commands, 3);

  // A stop signal ends the search, and nothing is known.
  PregapDisc stopped(std::map<int, std::int32_t>{{2, 150}});
  ModelQReads reads(*stopped.model);
  // Any non-zero result counts as a stop. It is asked before each read, so here the search ends
  // before its first one.
  const DrivePregaps cut = find_drive_pregaps(stopped.spans, reads, [] { return 2; });
  EXPECT_FALSE(cut.known);
  EXPECT_TRUE(cut.stopped);
}

TEST(DrivePregaps, SkipsTracksBesideADataTrackAndBelievesNoSingleFrame) {
  PregapDisc disc({{2, 150}, {3, 150}});
  // Only the span changes; the model still plays track 2 as audio. The seven later boundaries are
  // still searched, which is why the result is known yet empty.
  disc.spans[1].is_audio = false;  // track 2 read as data: neither 2 nor 3 is searched
  const DrivePregaps found = disc.find();
  EXPECT_TRUE(found.known);
  EXPECT_TRUE(found.sectors.empty());

  // One frame that names the next track's pregap, among frames of the track's own, is
  // not believed: the Q contradicts itself and nothing is known.
  class OneOddFrame final : public QReads {
   public:
    std::optional<std::vector<std::uint8_t>> read_q(std::int32_t first,
                                                    std::int32_t count) override {
      std::vector<std::uint8_t> q;
      for (std::int32_t s = first; s < first + count; ++s) {
        // The first read covers 97 to 104, so sector 97 claims the pregap while 98 and 99 after it
        // still name track 1. A track's own sector behind a pregap sector is the contradiction.
        const bool odd = s == 97;
        // The last two bytes stay zero, which the decoder accepts as no CRC given, so no checksum
        // has to be computed here.
        std::uint8_t f[q_bytes] = {0x01, static_cast<std::uint8_t>(odd ? 0x02 : 0x01),
                                   static_cast<std::uint8_t>(odd ? 0x00 : 0x01)};
        // Absolute time runs 150 frames ahead of the sector number. Sector 97 becomes 247, or
        // 00:03:22, stored in BCD as 0x00, 0x03, 0x22.
        const std::int32_t abs = s + 150;
        f[7] = static_cast<std::uint8_t>((abs / 4500 / 10) << 4 | abs / 4500 % 10);
        f[8] = static_cast<std::uint8_t>((abs / 75 % 60 / 10) << 4 | abs / 75 % 60 % 10);
        f[9] = static_cast<std::uint8_t>((abs % 75 / 10) << 4 | abs % 75 % 10);
        // Sector 97 is 3 before the start and the search accepts a countdown of 2 or 3. With any
        // other value the frame would be dropped and the contradiction would never arise.
        if (odd) f[5] = 0x02;  // counts down to 100 like a pregap frame would
        q.insert(q.end(), f, f + q_bytes);
      }
      return q;
    }
  } reads;
  const std::vector<TrackSpan> tracks = {{1, 0, 100, true}, {2, 100, 100, true}};
  EXPECT_FALSE(find_drive_pregaps(tracks, reads, {}).known);
}

TEST(QPosition, DecodesPositionsAndSkipsTheRest) {
  // Track 2, index 0, 00:00:04 to go, absolute 00:02:15 (sector 15).
  std::uint8_t good[q_bytes] = {0x01, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x15};
  // The CRC covers the first 10 bytes and is stored high byte first.
  const std::uint16_t crc = q_crc(std::span(good, 10));
  good[10] = static_cast<std::uint8_t>(crc >> 8);
  good[11] = static_cast<std::uint8_t>(crc);
  const auto position = decode_q_position(good);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->track, 2);
  EXPECT_EQ(position->index, 0);
  EXPECT_EQ(position->relative, 4);
  // 00:02:15 is 2 * 75 + 15 = 165 frames, less the 150 before sector 0.
  EXPECT_EQ(position->sector, 15);

  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    bool kept;
  } cases[] = {
      {"as it came", 0, 0x01, true},
      {"a bad CRC", 11, static_cast<std::uint8_t>(good[11] ^ 1), false},
      {"no CRC given", 10, 0, true},  // with byte 11 zeroed too below
      {"the MCN", 0, 0x02, false},
      {"an ISRC", 0, 0x03, false},
      {"not BCD", 9, 0x1A, false},
  };
  for (const auto& c : cases) {
    std::uint8_t q[q_bytes];
    std::memcpy(q, good, q_bytes);
    q[c.at] = c.value;
    if (std::string_view(c.name) == "no CRC given") q[11] = 0;
    // Without the new CRC, the MCN, ISRC and BCD cases would be rejected for their checksum and
    // would prove nothing about the byte they change.
    if (c.at < 10) {  // a changed byte with its CRC made to fit again
      const std::uint16_t fixed = q_crc(std::span(q, 10));
      q[10] = static_cast<std::uint8_t>(fixed >> 8);
      q[11] = static_cast<std::uint8_t>(fixed);
    }
    EXPECT_EQ(decode_q_position(q).has_value(), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
