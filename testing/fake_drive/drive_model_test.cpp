// The fake drive's answers without any preloading: what a READ CD delivers under each
// fault, the C2 bytes, the cache, the edges of the disc, the commands libcdio sends first,
// and the configuration file read back as written.
#include "testing/fake_drive/drive_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/fake_drive/q_frames.h"

namespace tunecut::testing {
namespace {

// A disc in memory: every byte different from its neighbours, silence outside.
class MemoryDisc final : public DiscBytes {
 public:
  // The pattern makes a displaced copy recognizable: the factor 7 alone would repeat every 256
  // bytes, and i / 251 breaks that, so byte 0 is 0 and byte 256 is 1. The whole pattern comes
  // round again after 251 * 128 = 32128 bytes (8032 samples), so the shifts tested here, 1164
  // samples at most, can't be mistaken for one another.
  explicit MemoryDisc(std::int32_t sectors)
      : bytes_(static_cast<std::size_t>(sectors) * fake_sector_bytes) {
    for (std::size_t i = 0; i < bytes_.size(); ++i)
      bytes_[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xff);
  }
  // Fills all of `out` whatever the position, so a request that straddles an edge of the disc gets
  // zeros for the part outside and disc bytes for the rest.
  void read(std::int64_t first, std::span<std::uint8_t> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Signed arithmetic is needed here: a read offset or a lead-in sector gives a negative
      // position, which as an unsigned number would pass for one far beyond the end.
      const std::int64_t at = first + static_cast<std::int64_t>(i);
      out[i] = at >= 0 && at < static_cast<std::int64_t>(bytes_.size())
                   ? bytes_[static_cast<std::size_t>(at)]
                   : 0;
    }
  }
  std::vector<std::uint8_t> bytes(std::int64_t first, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    read(first, v);
    return v;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

constexpr std::int32_t disc_sectors = 60;  // three tracks of 20 sectors

// A model over a MemoryDisc, with the last transfer kept in `data`. The model owns the disc;
// `disc` merely points into it, for comparing what was delivered with what is there, and is valid
// as long as that model lives.
struct Drive {
  explicit Drive(DriveFaults faults = {}, FakeDriveSetup setup = {}) {
    DriveConfig config;
    config.tracks = {{1, true, 0, 20}, {2, true, 20, 20}, {3, true, 40, 20}};
    config.faults = std::move(faults);
    config.setup = std::move(setup);
    auto memory = std::make_unique<MemoryDisc>(disc_sectors);
    // Taken before the move on the next line, after which `memory` is null.
    disc = memory.get();
    model = std::make_unique<FakeDriveModel>(config, std::move(memory));
  }
  // READ CD of CD-DA sectors, as libcdio sends it, with the C2 field asked.
  CommandStatus read_cd(std::int32_t lba, std::int32_t count, int c2 = 0) {
    // Byte 1 holds the expected sector type in bits 2 to 4; 0x04 puts 001b there, CD-DA.
    std::uint8_t cdb[12] = {0xBE, 0x04};
    // The address goes in big-endian as two's complement, so lead-in sectors work too: -150
    // becomes FF FF FF 6A.
    for (int i = 0; i < 4; ++i)
      cdb[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lba) >> (24 - 8 * i));
    // The low byte of a three-byte count whose upper bytes stay zero, so a read here can ask for
    // at most 255 sectors.
    cdb[8] = static_cast<std::uint8_t>(count);
    // 0xF8 asks for all the main-channel fields, and the C2 selection sits in bits 1 and 2: c2 = 1
    // gives 0xFA, c2 = 2 gives 0xFC.
    cdb[9] = static_cast<std::uint8_t>(0xF8 | c2 << 1);
    // The stride of one sector in the buffer: 2352 bytes without C2, 2646 with the pointers, 2648
    // with the block error byte and its pad byte as well.
    const std::size_t per = fake_sector_bytes + (c2 == 0 ? 0 : c2 == 1 ? 294 : 296);
    // Replaces the previous transfer. The 0xEE filling keeps bytes the model did not write from
    // passing as silence.
    data.assign(per * static_cast<std::size_t>(count), 0xEE);
    return model->command(cdb, data);
  }
  // Copies the 2352 audio bytes of one sector out of `data`. `per` has to be the stride of the
  // last transfer: with 2646, sector 1 is bytes 2646 to 4997, and its C2 bytes are left out.
  std::vector<std::uint8_t> audio(std::size_t sector = 0,
                                  std::size_t per = fake_sector_bytes) const {
    return {data.begin() + static_cast<std::ptrdiff_t>(sector * per),
            data.begin() + static_cast<std::ptrdiff_t>(sector * per + fake_sector_bytes)};
  }
  MemoryDisc* disc = nullptr;
  std::unique_ptr<FakeDriveModel> model;
  std::vector<std::uint8_t> data;
};

// What the disc holds at a sector, moved by `shift_samples` samples of 4 bytes (two 16-bit
// channels). A positive shift looks later on the disc.
std::vector<std::uint8_t> disc_sector(Drive& d, std::int64_t sector,
                                      std::int64_t shift_samples = 0) {
  return d.disc->bytes(sector * fake_sector_bytes + shift_samples * 4, fake_sector_bytes);
}

TEST(FakeDriveModel, DeliversTheDiscShiftedByTheReadOffset) {
  // Offsets larger than a sector's 588 samples reach right off the disc: with +667 sector 0 would
  // come from samples -667 to -80, all silence, and with -1164 sector 59 would start at sample
  // 35856, past the 35280 the disc has.
  struct Case {
    int offset;
    std::int32_t lba;
  } cases[] = {{0, 0}, {0, 33}, {667, 0}, {667, 59}, {-1164, 10}, {-1164, 59}, {3, 5}};
  for (const auto& c : cases) {
    DriveFaults faults;
    faults.read_offset = c.offset;
    Drive d(faults);
    ASSERT_TRUE(d.read_cd(c.lba, 1).good) << "offset=" << c.offset;
    // +N: the disc's sample p comes as sample p + N; samples from off the disc are silence.
    EXPECT_EQ(d.audio(), disc_sector(d, c.lba, -c.offset))
        << "offset=" << c.offset << " lba=" << c.lba;
  }
}

// The shift of a transfer against the disc, found by trying every shift up to `most`.
std::optional<int> shift_of(Drive& d, std::int32_t lba, int most) {
  // The whole transfer has to match at one shift, so samples lost in the middle give no result
  // rather than a wrong one. A positive result means that the transfer began later on the disc
  // than asked.
  for (int s = -most; s <= most; ++s) {
    const auto disc =
        d.disc->bytes((std::int64_t{lba} * fake_sector_samples + s) * 4, d.data.size());
    if (disc == d.data) return s;
  }
  return std::nullopt;
}

TEST(FakeDriveModel, JittersTheStartOfAShareOfTheReads) {
  struct Case {
    double share;
    int max;
  } cases[] = {{0.0, 40}, {1.0, 40}, {0.5, 8}};
  for (const auto& c : cases) {
    DriveFaults faults;
    faults.jitter_share = c.share;
    faults.jitter_max_samples = c.max;
    Drive d(faults);
    int jittered = 0;
    // The same five sectors are read each time. They lie far enough inside the disc that a shift
    // of 40 samples either way brings in no silence, which would blur the comparison.
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(d.read_cd(20, 5).good);
      const auto shift = shift_of(d, 20, c.max);
      ASSERT_TRUE(shift) << "share=" << c.share << ": not a shifted copy of the disc";
      if (*shift != 0) ++jittered;
    }
    // At a share of 0.5 the standard deviation over 200 reads is sqrt(0.25 / 200), about 0.035, so
    // the tolerance of 0.1 leaves nearly three of them.
    EXPECT_NEAR(jittered / 200.0, c.share, 0.1) << "share=" << c.share;
  }
}

TEST(FakeDriveModel, DroppedSamplesShiftTheRestOfTheTransfer) {
  DriveFaults faults;
  // A share of 1 makes every transfer lose samples, so a single read is enough.
  faults.drop_share = 1;
  faults.drop_max_samples = 6;
  Drive d(faults);
  ASSERT_TRUE(d.read_cd(10, 4).good);
  // Six samples (24 bytes) more than the transfer are fetched, because the tail is compared up to
  // 6 samples further on and would otherwise run past the end of `disc`.
  const auto disc =
      d.disc->bytes(std::int64_t{10} * fake_sector_bytes, d.data.size() + std::size_t{6} * 4);
  // A head that matches the disc, then a tail that matches it 1 to 6 samples on.
  std::size_t head = 0;
  while (head < d.data.size() && d.data[head] == disc[head]) ++head;
  // Without a drop the head would cover the whole transfer, the tail would be empty, and
  // std::equal on an empty range is true: the test would pass having shown nothing.
  ASSERT_LT(head, d.data.size());
  // Back to the start of a sample, so that the tail is compared in whole samples.
  head -= head % 4;
  bool found = false;
  // One constant shift has to fit everything from the first difference to the end, so a second
  // drop in the same transfer would fail this.
  for (std::size_t drop = 1; drop <= 6 && !found; ++drop)
    found = std::equal(d.data.begin() + static_cast<std::ptrdiff_t>(head), d.data.end(),
                       disc.begin() + static_cast<std::ptrdiff_t>(head + drop * 4));
  EXPECT_TRUE(found);
}

// What five reads of sector 30 give, under a fault on sectors 30..31.
TEST(FakeDriveModel, SectorFaultsOverRepeatedReads) {
  // The outcomes a read can have. The wrong ones differ in how they relate to the wrong reads
  // before them, which is what tells the fault kinds apart.
  enum Read { right, medium_error, wrong_a, wrong_b, wrong_other };
  struct Case {
    SectorFaultKind kind;
    // How many reads the fault lasts: with 2 the third read is right, while 0 leaves the fault in
    // force for all five.
    int tries;
    std::vector<Read>
        reads;  // wrong_a / wrong_b: the same wrong bytes; wrong_other: new ones each time
  } cases[] = {
      {SectorFaultKind::unreadable, 2, {medium_error, medium_error, right, right, right}},
      {SectorFaultKind::unreadable,
       0,
       {medium_error, medium_error, medium_error, medium_error, medium_error}},
      {SectorFaultKind::wrong_first_reads, 2, {wrong_a, wrong_a, right, right, right}},
      {SectorFaultKind::wrong_same, 0, {wrong_a, wrong_a, wrong_a, wrong_a, wrong_a}},
      {SectorFaultKind::wrong_random,
       0,
       {wrong_other, wrong_other, wrong_other, wrong_other, wrong_other}},
  };
  for (const auto& c : cases) {
    DriveFaults faults;
    faults.sectors = {{c.kind, 30, 2, c.tries}};
    // A new drive for each case, so the count of reads of a faulty sector starts from zero.
    Drive d(faults);
    // The wrong versions of sector 30 so far; the first wrong read finds this empty and has
    // nothing to be compared with.
    std::vector<std::vector<std::uint8_t>> wrongs;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      const CommandStatus s = d.read_cd(29, 3);  // sectors 29..31: the fault in the middle
      const std::string where =
          "kind=" + std::to_string(static_cast<int>(c.kind)) + " read=" + std::to_string(i);
      if (c.reads[i] == medium_error) {
        ASSERT_FALSE(s.good) << where;
        EXPECT_EQ(s.sense_key, sense_medium_error) << where;
        EXPECT_EQ(s.asc, asc_unrecovered_read_error) << where;
        // The sense names the first sector that failed, 30, not sector 29 where the command began.
        EXPECT_EQ(s.information, 30) << where;
        // A failed command leaves no audio to compare, so the checks below are skipped.
        continue;
      }
      ASSERT_TRUE(s.good) << where;
      EXPECT_EQ(d.audio(0), disc_sector(d, 29)) << where << ": a sound sector beside the bad ones";
      if (c.reads[i] == right) {
        EXPECT_EQ(d.audio(1), disc_sector(d, 30)) << where;
        continue;
      }
      EXPECT_NE(d.audio(1), disc_sector(d, 30)) << where;
      // The fault is two sectors long, so sector 31 has to be wrong as well.
      EXPECT_NE(d.audio(2), disc_sector(d, 31)) << where;
      // Compared with all the earlier wrong reads, not just the last: random faults must not come
      // back to an earlier version, and repeatable ones must not drift.
      for (const auto& earlier : wrongs) {
        if (c.reads[i] == wrong_other) {
          EXPECT_NE(d.audio(1), earlier) << where;
        } else {
          EXPECT_EQ(d.audio(1), earlier) << where;
        }
      }
      wrongs.push_back(d.audio(1));
    }
    // Errors are counted by command, not by sector: the reads span two unreadable sectors, yet the
    // case with two failures expects 2 and the one with five expects 5.
    EXPECT_EQ(d.model->counts().medium_errors,
              static_cast<std::int64_t>(std::count(c.reads.begin(), c.reads.end(), medium_error)));
  }
}

// The C2 bits of a delivered sector: which of its bytes differ from the disc's.
std::vector<std::uint8_t> wrong_bytes(const std::vector<std::uint8_t>& got,
                                      const std::vector<std::uint8_t>& disc) {
  std::vector<std::uint8_t> bits(294, 0);
  // The highest bit stands for the earliest byte: a wrong byte 0 sets 0x80 in bits[0], a wrong
  // byte 2351 sets 0x01 in bits[293]. `disc` must be at least as long as `got`.
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != disc[i]) bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return bits;
}

TEST(FakeDriveModel, C2PointersMarkTheWrongBytesAsTheDriveOffersThem) {
  struct Case {
    C2Support c2;
    int field;  // READ CD's C2 field: 1 the pointers, 2 the pointers, the block error byte and a
                // pad byte
    bool honest_bits;
  } cases[] = {{C2Support::honest, 1, true},
               {C2Support::honest, 2, true},
               {C2Support::never_set, 1, false},
               {C2Support::never_set, 2, false}};
  for (const auto& c : cases) {
    DriveFaults faults;
    // Sector 12 alone is bad, and the read starts at 11, so each transfer holds one sound sector
    // followed by one wrong one.
    faults.sectors = {{SectorFaultKind::wrong_same, 12, 1, 0}};
    FakeDriveSetup setup;
    setup.c2 = c.c2;
    Drive d(faults, setup);
    ASSERT_TRUE(d.read_cd(11, 2, c.field).good);
    const std::size_t per = fake_sector_bytes + (c.field == 1 ? 294 : 296);
    for (std::size_t i = 0; i < 2; ++i) {
      const auto got = d.audio(i, per);
      // The C2 bytes come straight after the sector's audio, before the next sector begins.
      const auto* after = d.data.data() + i * per + fake_sector_bytes;
      // Honest pointers are worked out from the delivered audio itself, so the test needs no
      // knowledge of which bytes the fault changed. A drive that sets none has to give zeros for
      // the wrong sector too.
      const auto expected =
          c.honest_bits ? wrong_bytes(got, disc_sector(d, 11 + static_cast<std::int64_t>(i)))
                        : std::vector<std::uint8_t>(294, 0);
      // The block error byte is the OR of the sector's 294 C2 bytes: zero for a sound sector, not
      // zero once a bit is set.
      std::uint8_t any = 0;
      for (auto b : expected) any |= b;
      if (c.field == 2) {
        EXPECT_EQ(after[294], any) << "sector " << i;
        EXPECT_EQ(after[295], 0) << "sector " << i;
      }
      EXPECT_EQ(std::vector<std::uint8_t>(after, after + 294), expected)
          << "c2=" << static_cast<int>(c.c2) << " field=" << c.field << " sector " << i;
      // Makes sure that the fault took effect: had sector 12 come out right, the expected bits
      // would all be zero and the comparison above would prove nothing.
      if (c.honest_bits) {
        EXPECT_EQ(any != 0, i == 1);
      }
    }
  }
}

TEST(FakeDriveModel, ADriveWithoutC2SaysSoAndRefusesToDeliverThem) {
  FakeDriveSetup setup;
  setup.c2 = C2Support::absent;
  Drive d({}, setup);
  const CommandStatus s = d.read_cd(0, 1, 1);
  EXPECT_FALSE(s.good);
  EXPECT_EQ(s.sense_key, sense_illegal_request);
  // The refusal concerns the C2 field alone; the same sector without it is delivered.
  EXPECT_TRUE(d.read_cd(0, 1, 0).good);
  for (C2Support c2 : {C2Support::absent, C2Support::honest}) {
    setup.c2 = c2;
    Drive drive({}, setup);
    const std::uint8_t cdb[10] = {0x5A, 0x08, 0x2A, 0,  0,
                                  0,    0,    0,    64, 0};  // MODE SENSE(10) page 2A
    std::vector<std::uint8_t> page(64);
    ASSERT_TRUE(drive.model->command(cdb, page).good);
    // The page follows the 8-byte header of MODE SENSE(10) directly, since 0x08 in the CDB's
    // second byte asks for no block descriptors. Offsets into the page are therefore written 8 +
    // n.
    ASSERT_EQ(page[8], 0x2A);
    EXPECT_EQ((page[8 + 5] & 0x10) != 0, c2 != C2Support::absent)
        << "the C2 pointer bit of page 2A";
  }
}

// A read of 4..6 (sector 5 wrong on its first read), other reads, and 4..6 again: from
// the cache (wrong again, no disc read) or from the disc (right).
TEST(FakeDriveModel, TheSegmentedCacheAnswersRereadsUntilFarReadsPushTheRunOut) {
  DriveFaults faults;
  // This fault shows where the second read came from: sector 5 is wrong the first time it is taken
  // from the disc and right afterwards, so wrong bytes on the reread can only be the kept copy.
  faults.sectors = {{SectorFaultKind::wrong_first_reads, 5, 1, 1}};
  struct Read {
    std::int32_t lba, count;
  };
  struct Case {
    const char* name;
    // `sectors` is the length of one segment, not of the whole cache.
    int sectors, segments;
    // With four segments, 4..6 and the reads at 40, 30 and 50 fill them all, and a fifth at 20
    // pushes out 4..6, the longest unused. If 4..6 is read again before that, 20 pushes out 40 and
    // 10 pushes out 30 instead. Reads at 40, 41, 42 and 43 continue one run and take a single
    // segment.
    std::vector<Read> between;
    bool fua = false, fua_ignored = false;  // the second read of 4..6 by READ(12)
    // Whether the second read of 4..6 is expected from the cache; rows that leave it out expect
    // the disc.
    bool cached = false;
  } cases[] = {
      {"no cache", 0, 1, {}},
      {"one segment", 16, 1, {}, false, false, true},
      {"one segment, a read that continues the run", 16, 1, {{7, 1}}, false, false, true},
      {"one segment, one far read", 16, 1, {{40, 1}}},
      {"a segment too short for the read", 2, 1, {}},
      {"four segments, one far read", 16, 4, {{40, 1}}, false, false, true},
      {"four segments, three far reads", 16, 4, {{40, 1}, {30, 1}, {50, 1}}, false, false, true},
      {"four segments, four far reads", 16, 4, {{40, 1}, {30, 1}, {50, 1}, {20, 1}}},
      {"four segments, far reads in one run",
       16,
       4,
       {{40, 1}, {41, 1}, {42, 1}, {43, 1}},
       false,
       false,
       true},
      {"four segments, the run used again is the most recent",
       16,
       4,
       {{40, 1}, {30, 1}, {50, 1}, {4, 3}, {20, 1}, {10, 1}},
       false,
       false,
       true},
      {"FUA", 16, 1, {}, true},
      {"FUA ignored", 16, 1, {}, true, true, true},
  };
  for (const auto& c : cases) {
    FakeDriveSetup setup;
    setup.cache_sectors = c.sectors;
    setup.cache_segments = c.segments;
    setup.fua_ignored = c.fua_ignored;
    Drive d(faults, setup);
    ASSERT_TRUE(d.read_cd(4, 3).good);
    EXPECT_NE(d.audio(1), disc_sector(d, 5));
    // The sectors delivered so far, to be held against the model's own count, which includes those
    // answered from the cache.
    std::int64_t sectors = 3;
    for (const Read& r : c.between) {
      ASSERT_TRUE(d.read_cd(r.lba, r.count).good);
      sectors += r.count;
    }
    // Taken after the reads in between, so that the difference below belongs to the reread alone.
    const std::int64_t disc_before = d.model->counts().disc_reads;
    if (c.fua) {
      // READ CD has no FUA bit, so the reread goes by READ(12). That command works in blocks of
      // the size MODE SELECT sets, 2048 at first, and needs 2352 to deliver whole audio sectors.
      const std::uint8_t select[10] = {0x55, 0x10, 0, 0, 0, 0, 0, 0, 16, 0};
      std::vector<std::uint8_t> block(16, 0);
      // The block size is big-endian at the end of the 16 bytes: 2352 is 0x0930, hence 0x09 and
      // then 0x30.
      block[8 + 6] = 2352 >> 8;
      block[8 + 7] = 2352 & 0xff;
      ASSERT_TRUE(d.model->command(select, block).good);
      // 0x08 in byte 1 is the FUA bit; the address 4 is in bytes 2 to 5 and the count 3 in bytes 6
      // to 9, the same sectors as the first read.
      const std::uint8_t read12[12] = {0xA8, 0x08, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0};
      d.data.assign(std::size_t{3} * fake_sector_bytes, 0);
      ASSERT_TRUE(d.model->command(read12, d.data).good);
    } else {
      ASSERT_TRUE(d.read_cd(4, 3).good);
    }
    EXPECT_EQ(d.audio(1) != disc_sector(d, 5), c.cached) << c.name;
    // disc_reads counts sectors, not commands: 3 when 4..6 comes from the disc, 0 when the cache
    // answers.
    EXPECT_EQ(d.model->counts().disc_reads - disc_before, c.cached ? 0 : 3) << c.name;
    EXPECT_EQ(d.model->counts().sectors_read, sectors + 3) << c.name;
  }
}

TEST(FakeDriveModel, PageTwoAReportsTheCacheSizeUnlessToldOtherwise) {
  struct Case {
    // With buffer_kb at -1 the size follows from the cache: 1000 * 2352 / 1024 = 2296.9 is
    // reported as 2297, and 8 segments of 100 sectors, 1837.5, as 1838. From 0 up the value is
    // reported as given, whatever the cache holds, so a drive can hide its cache or misstate it.
    int sectors, segments, buffer_kb;
    unsigned reported;
  } cases[] = {
      {0, 1, -1, 0}, {1000, 1, -1, 2297}, {100, 8, -1, 1838}, {1000, 4, 0, 0}, {1000, 4, 64, 64}};
  for (const auto& c : cases) {
    FakeDriveSetup setup;
    setup.cache_sectors = c.sectors;
    setup.cache_segments = c.segments;
    setup.buffer_kb = c.buffer_kb;
    Drive d({}, setup);
    const std::uint8_t cdb[10] = {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, 64, 0};
    std::vector<std::uint8_t> page(64);
    ASSERT_TRUE(d.model->command(cdb, page).good);
    // The buffer size is a big-endian 16-bit number of kilobytes in bytes 12 and 13 of the page.
    EXPECT_EQ(page[8 + 12] << 8 | page[8 + 13], c.reported)
        << c.sectors << " x " << c.segments << ", buffer_kb " << c.buffer_kb;
  }
}

TEST(FakeDriveModel, ReadsIntoLeadInAndLeadOutAsAllowed) {
  struct Case {
    // Each permission opens its own end of the disc, and not without limit: -150 can be read but
    // -151 cannot, and a read of 159..160 is refused even with the lead-out allowed. One sector
    // outside is enough to refuse the whole read.
    bool lead_in, lead_out;
    std::int32_t lba, count;
    bool good;
  } cases[] = {{false, false, 0, 2, true},   {false, false, -1, 2, false},
               {true, false, -150, 2, true}, {true, false, -151, 2, false},
               {false, false, 58, 2, true},  {false, false, 59, 2, false},
               {false, true, 59, 2, true},   {false, true, 159, 2, false}};
  for (const auto& c : cases) {
    FakeDriveSetup setup;
    setup.overread_lead_in = c.lead_in;
    setup.overread_lead_out = c.lead_out;
    Drive d({}, setup);
    const CommandStatus s = d.read_cd(c.lba, c.count);
    EXPECT_EQ(s.good, c.good) << "lba=" << c.lba;
    if (!s.good) {
      EXPECT_EQ(s.sense_key, sense_illegal_request);
      EXPECT_EQ(s.asc, asc_lba_out_of_range);
    } else if (c.lba < 0 || c.lba + c.count > disc_sectors) {
      EXPECT_EQ(d.audio(c.lba < 0 ? 0 : 1), std::vector<std::uint8_t>(fake_sector_bytes, 0))
          << "silence";
    }
  }
}

TEST(FakeDriveModel, CountsFarSeeks) {
  FakeDriveSetup setup;
  setup.far_seek_sectors = 10;
  Drive d({}, setup);
  // Distances run from the end of one read to the start of the next: 1, 9, 0, 26, 4 and 46
  // backwards. With the limit at 10, just the 26 and the 46 count. The 9 shows that the end
  // matters, since from start to start it would be 10.
  for (std::int32_t lba : {0, 2, 12, 13, 40, 45, 0}) ASSERT_TRUE(d.read_cd(lba, 1).good);
  EXPECT_EQ(d.model->counts().far_seeks, 2);  // 13 -> 40 and 45 -> 0
  EXPECT_EQ(d.model->counts().read_commands, 7);
}

TEST(FakeDriveModel, AnswersInquiryAndTheTableOfContents) {
  FakeDriveSetup setup;
  setup.vendor = "ACME";
  setup.model = "CD-1";
  setup.revision = "2.5";
  Drive d({}, setup);
  std::vector<std::uint8_t> b(96, 0);
  const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  ASSERT_EQ(d.model->command(inquiry, b).transferred, 36u);
  // After 8 bytes of header come the vendor in 8 characters, the model in 16 and the revision in
  // 4, each padded with spaces: 36 bytes in all.
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 36), "ACME    CD-1            2.5 ");

  const std::uint8_t toc[10] = {0x43, 0, 0, 0, 0, 0, 0, 0, 96, 0};  // format 0, LBA
  // A 4-byte header and four entries of 8 bytes, three tracks and the lead-out, make 36. The
  // length in the header leaves out its own two bytes, hence 34 below.
  ASSERT_EQ(d.model->command(toc, b).transferred, 4u + 4 * 8);
  EXPECT_EQ((std::vector<std::uint8_t>(b.begin(), b.begin() + 4)),
            (std::vector<std::uint8_t>{0, 34, 1, 3}));
  EXPECT_EQ(b[4 + 8 + 2], 2);
  // The last byte of a big-endian address; checking it alone is enough while the sectors stay
  // below 256.
  EXPECT_EQ(b[4 + 8 + 7], 20) << "track 2 starts at sector 20";
  EXPECT_EQ(b[4 + 24 + 2], 0xAA);
  EXPECT_EQ(b[4 + 24 + 7], 60) << "the lead-out at sector 60";

  const std::uint8_t full_toc[10] = {0x43, 0x02, 0x02, 0, 0, 0, 0, 0, 96, 0};  // format 2
  // Six entries of 11 bytes: A0, A1 and A2, then the three tracks.
  ASSERT_EQ(d.model->command(full_toc, b).transferred, 4u + 6 * 11);
  EXPECT_EQ(b[7], 0xA0);
  EXPECT_EQ(b[13], 0x00) << "a CD-DA disc";
  constexpr std::ptrdiff_t a2 = 26;  // after the header and the A0 and A1 entries, 11 bytes each
  EXPECT_EQ(b[a2 + 3], 0xA2);
  // These times are plain binary, not BCD as in the Q sub-channel: 60 frames is the byte 60, not
  // 0x60.
  EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + a2 + 8, b.begin() + a2 + 11)),
            (std::vector<std::uint8_t>{0, 2, 60}))
      << "the lead-out at 00:02:60 (sector 60 after 150 of lead-in)";
}

TEST(DriveConfig, ReadsBackWhatItWrites) {
  // The round trip covers just what is set here to something other than its default, so a new
  // setting belongs in this list. The path, the vendor and the titles contain spaces on purpose,
  // to show that a value isn't cut at the first one.
  DriveConfig c;
  c.bin = "/some folder/disc.bin";
  c.node = "/tmp/x/cdrom";
  c.counts = "/tmp/x/counts";
  c.tracks = {{1, true, 0, 4500}, {2, false, 4500, 300}};
  c.faults.read_offset = -1164;
  // The shares used here, 0.25, 0.5 and 0.125, are exact in binary and short in decimal, so the
  // comparison of texts doesn't hang on rounding.
  c.faults.jitter_share = 0.25;
  c.faults.jitter_max_samples = 50;
  c.faults.drop_share = 0.5;
  c.faults.drop_max_samples = 3;
  c.faults.seed = 99;
  c.faults.sectors = {{SectorFaultKind::wrong_random, 10, 3, 0},
                      {SectorFaultKind::unreadable, 20, 1, 4}};
  c.setup.vendor = "TWO WORD";
  c.setup.c2 = C2Support::never_set;
  c.setup.accurate_stream = false;
  c.setup.cache_sectors = 1000;
  c.setup.cache_segments = 4;
  c.setup.fua_ignored = true;
  c.setup.buffer_kb = 64;
  c.setup.overread_lead_out = true;
  c.text.mcn = "0724384260910";
  c.text.isrcs = {{1, "GBAYE6800011"}};
  c.text.pre_emphasis = {{1, true}};
  c.text.copy_permitted = {{1, true}};
  c.text.titles = {{0, "An Album"}, {1, "A Song"}};
  c.text.songwriters = {{1, "Two Names"}};
  c.tracks[1].pregap_sectors = 150;
  c.setup.subchannel_q = false;
  c.setup.q_crc_error_share = 0.125;
  c.setup.q_lag_sectors = 2;
  c.last_session_sector = 14700;
  const std::string text = format_config(c);
  // Texts are compared, not structures. A field that was never written would be missing from both
  // texts, which is why the vendor and a title are also checked by value below.
  EXPECT_EQ(format_config(read_config(text)), text);
  EXPECT_EQ(read_config(text).setup.vendor, "TWO WORD");
  EXPECT_EQ(read_config(text).text.titles.at(0), "An Album");
  // Each bad line is added to a text that reads well by itself, so the exception must come from
  // that line.
  EXPECT_THROW(read_config(text + "flag 1 loud\n"), std::runtime_error);
  EXPECT_THROW(read_config(text + "cdtext genre 1 Rock\n"), std::runtime_error);
  EXPECT_THROW(read_config(text + "jitter lots\n"), std::runtime_error);
  EXPECT_THROW(read_config(text + "pregap 7 150\n"), std::runtime_error) << "no track 7";
  EXPECT_THROW(read_config("bin x\n"), std::runtime_error) << "no tracks";
}

TEST(DriveConfig, ReadsTheTrackTableOfAGeneratedCueSheet) {
  const std::string cue =
      "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n"
      "    INDEX 01 00:59:71\n";
  // The cue sheet gives no length for the last track; it comes from the size of the data file.
  // 00:59:71 is sector 4496, which leaves 6000 - 4496 = 1504 sectors for track 2.
  const auto tracks = cue_tracks(cue, 6000ull * 2352);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[1].first_sector, 59 * 75 + 71);
  EXPECT_EQ(tracks[0].length_sectors, 59 * 75 + 71);
  EXPECT_EQ(tracks[1].length_sectors, 6000 - (59 * 75 + 71));
  EXPECT_FALSE(tracks[1].audio);
  EXPECT_EQ(cue_bin_name(cue), "disc.bin");
  EXPECT_EQ(tracks[1].pregap_sectors, 0);

  // make_disc_image --pregap: INDEX 00 before INDEX 01 in the one data file.
  const std::string with_pregap =
      "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
      "    INDEX 00 00:57:71\n    INDEX 01 00:59:71\n";
  // The pregap is the distance from INDEX 00 to INDEX 01: 4496 - 4346 = 150 sectors.
  EXPECT_EQ(cue_tracks(with_pregap, 6000ull * 2352)[1].pregap_sectors, 150);
  // One session, unless a REM SESSION of a later one stands before a track's INDEX 01.
  EXPECT_EQ(cue_last_session(cue), 0);
  EXPECT_EQ(cue_last_session("REM SESSION 01\n" + cue), 0);
  std::string two_sessions = cue;
  // Inserted just before track 2, which becomes the first track of the second session; the answer
  // is the sector of its INDEX 01.
  two_sessions.insert(two_sessions.find("  TRACK 02"), "REM SESSION 02\n");
  EXPECT_EQ(cue_last_session(two_sessions), 59 * 75 + 71);
}

// The formatted Q that READ CD appends with sub-channel selection 010b, decoded here by hand.
struct QSeen {
  int adr, tno, index;
  // Both times in sectors. The absolute one counts the 150 sectors before sector 0, so sector 0
  // has 150.
  std::int32_t relative, absolute;
};

// One digit in each half of the byte: 0x59 gives 59.
int from_bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// Decodes a position frame (ADR 1). In a frame with the MCN the same bytes hold digits, so the
// track and the times from here mean nothing there.
QSeen seen(std::span<const std::uint8_t> q) {
  const auto msf = [&](std::size_t at) {
    // Minutes, seconds and frames at 75 to the second: 00:02:20 gives 170, the absolute time of
    // sector 20.
    return (from_bcd(q[at]) * 60 + from_bcd(q[at + 1])) * 75 + from_bcd(q[at + 2]);
  };
  // 0xAA, the lead-out's track number, is not BCD and would come out of from_bcd as 110, so it is
  // passed through. Byte 6, between the two times, is skipped.
  return {q[0] & 15, q[1] == 0xAA ? 0xAA : from_bcd(q[1]), from_bcd(q[2]), msf(3), msf(7)};
}

bool crc_fits(std::span<const std::uint8_t> q) {
  // The CRC covers the first 10 bytes and is stored after them, high byte first.
  return q_crc(q.first(10)) == (q[10] << 8 | q[11]);
}

// Drive has no way to set a pregap or an MCN, so this builds a second model from the first one's
// configuration with both added.
struct QDrive : Drive {
  explicit QDrive(FakeDriveSetup setup = {}, std::int32_t pregap = 5)
      : Drive({}, std::move(setup)) {
    // A copy, since the model it comes from is destroyed when the new one is assigned below.
    DriveConfig config = model->config();
    config.tracks[1].pregap_sectors = pregap;
    config.text.mcn = "0724384260910";
    auto memory = std::make_unique<MemoryDisc>(disc_sectors);
    disc = memory.get();
    // This frees the first model together with its disc, so `disc` must already point to the new
    // one.
    model = std::make_unique<FakeDriveModel>(config, std::move(memory));
  }
  CommandStatus read_q(std::int32_t lba, std::int32_t count, int c2 = 0) {
    std::uint8_t cdb[12] = {0xBE, 0x04};
    for (int i = 0; i < 4; ++i)
      cdb[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lba) >> (24 - 8 * i));
    cdb[8] = static_cast<std::uint8_t>(count);
    // 0x10 asks for the user data alone, which for a CD-DA sector is already the full 2352 bytes.
    cdb[9] = static_cast<std::uint8_t>(0x10 | c2 << 1);
    cdb[10] = 0x02;
    // Kept for q(), which finds its frame by this stride: 2368 bytes without C2, 2664 with the
    // pointers and block error byte. read_cd leaves it alone, so q() fits just the transfers made
    // by read_q.
    per = fake_sector_bytes + (c2 == 0 ? 0 : c2 == 1 ? 294 : 296) + 16;
    data.assign(per * static_cast<std::size_t>(count), 0xEE);
    return model->command(cdb, data);
  }
  // The Q is the last 16 bytes of a sector, with or without C2 before it. The result is a view
  // into `data`, and the next read makes it invalid.
  std::span<const std::uint8_t> q(std::size_t sector) const {
    return std::span(data).subspan(sector * per + per - 16, 16);
  }
  std::size_t per = 0;
};

TEST(FakeDriveModel, GivesEachSectorsQWithItsTrackIndexAndTimes) {
  QDrive d;  // tracks at 0, 20 and 40; track 2's pregap: sectors 15 to 19; the MCN at 37
  ASSERT_TRUE(d.read_q(0, 60).good);
  // Counted once for the command, though it delivered 60 frames.
  EXPECT_EQ(d.model->counts().subchannel_reads, 1);
  EXPECT_EQ(d.audio(21, d.per), disc_sector(d, 21)) << "the audio as without the Q";
  const struct {
    std::int32_t sector;
    // In the pregap the Q already names track 2, with index 0, and its relative time runs
    // backwards: 4 at sector 15, 0 at 19, and 0 again at 20, where index 1 begins. The absolute
    // time goes on rising throughout.
    QSeen q;
  } cases[] = {
      {0, {1, 1, 1, 0, 150}},  {14, {1, 1, 1, 14, 164}}, {15, {1, 2, 0, 4, 165}},
      {19, {1, 2, 0, 0, 169}}, {20, {1, 2, 1, 0, 170}},  {39, {1, 2, 1, 19, 189}},
      {40, {1, 3, 1, 0, 190}}, {59, {1, 3, 1, 19, 209}},
  };
  for (const auto& c : cases) {
    const QSeen got = seen(d.q(static_cast<std::size_t>(c.sector)));
    EXPECT_TRUE(crc_fits(d.q(static_cast<std::size_t>(c.sector)))) << c.sector;
    EXPECT_EQ(std::tie(got.adr, got.tno, got.index, got.relative, got.absolute),
              std::tie(c.q.adr, c.q.tno, c.q.index, c.q.relative, c.q.absolute))
        << "sector " << c.sector;
  }
  // Sector 37 carries the MCN instead of its position (ADR 2). Its 13 digits are packed two to a
  // byte from byte 1: 07 24 38 42 60 91, and the last one by itself in byte 7.
  const auto mcn = d.q(37);
  EXPECT_EQ(mcn[0] & 15, 2);
  EXPECT_EQ(mcn[1], 0x07);
  EXPECT_EQ(mcn[6], 0x91);
  EXPECT_EQ(mcn[7], 0x00) << "the thirteenth digit in the high half";
  EXPECT_TRUE(crc_fits(mcn));

  // With C2 pointers the Q follows them.
  ASSERT_TRUE(d.read_q(18, 2, 2).good);
  EXPECT_EQ(seen(d.q(0)).tno, 2);
  EXPECT_EQ(seen(d.q(0)).relative, 1);
}

TEST(FakeDriveModel, QLagsCarriesBadCrcsOrIsRefusedAsSetUp) {
  FakeDriveSetup lagging;
  lagging.q_lag_sectors = 2;
  QDrive lag(lagging);
  ASSERT_TRUE(lag.read_q(20, 2).good);
  EXPECT_EQ(seen(lag.q(0)).absolute, 168) << "the Q of sector 18 with sector 20";
  // Sector 21 comes with the Q of sector 19, still in track 2's pregap, though its audio is past
  // it.
  EXPECT_EQ(seen(lag.q(1)).index, 0);

  FakeDriveSetup bad;
  bad.q_crc_error_share = 0.5;
  QDrive noisy(bad);
  int fitting = 0;
  for (int read = 0; read < 4; ++read) {
    ASSERT_TRUE(noisy.read_q(40, 10).good);
    for (std::size_t i = 0; i < 10; ++i) fitting += crc_fits(noisy.q(i));
  }
  // Of 40 frames about 20 should fit, with a standard deviation near 3.2. The wide bounds reject a
  // drive that spoils none or all of them without depending on the exact draws.
  EXPECT_GT(fitting, 5);
  EXPECT_LT(fitting, 35);

  FakeDriveSetup refusing;
  refusing.subchannel_q = false;
  QDrive no_q(refusing);
  const CommandStatus refused = no_q.read_q(0, 1);
  EXPECT_FALSE(refused.good);
  EXPECT_EQ(refused.asc, asc_invalid_field_in_cdb);
  EXPECT_TRUE(no_q.read_cd(0, 1).good) << "audio alone is read as ever";
}

}  // namespace
}  // namespace tunecut::testing
