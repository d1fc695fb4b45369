// The cdclip program on a drive: the fake drive under the built program, one row per
// fault. Every row ends in an exact copy, or in exit 1 with no WAV and no temporary file;
// the one exception is a sector that reads wrong the same way every time on a drive that
// gives no C2 flags, which no reading can tell from a good one. Prints the sectors read
// per track sector and the time of each row. The time limit holds on a drive that
// paranoia would retry for many minutes. Needs root (mknod); skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/shifted_sums.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::C2Support;
using tunecut::testing::DriveFaults;
using tunecut::testing::FakeDrive;
using tunecut::testing::FakeDriveSetup;
using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::ProgramResult;
using tunecut::testing::SectorFaultKind;
using tunecut::testing::TempDir;

// The files in `dir` but the fake drive's own.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_block_file() && !entry.path().filename().string().starts_with("fake_drive."))
      names.insert(entry.path().filename().string());
  }
  return names;
}

class CdclipDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = FakeDrive::unavailable_reason())
      GTEST_SKIP() << "no fake CD drive: " << *why;
    lengths = track_lengths(3, 60);
    files = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
    bin = dir.read("disc.bin");
  }
  std::int32_t track_start(int track) const {
    std::int32_t start = 0;
    for (int k = 1; k < track; ++k) start += lengths[static_cast<std::size_t>(k - 1)];
    return start;
  }
  // The track's WAV file, with `silent_end` samples at its end as silence.
  std::string exact_wav(int track, int silent_end = 0) const {
    const std::size_t bytes = sector_bytes(lengths[static_cast<std::size_t>(track - 1)]);
    std::string audio = bin.substr(sector_bytes(track_start(track)), bytes);
    std::fill(audio.end() - std::ptrdiff_t{silent_end} * frame_bytes, audio.end(), '\0');
    const auto header = wav_header(static_cast<std::uint32_t>(bytes));
    return std::string(header.begin(), header.end()) + audio;
  }
  ProgramResult cdclip(const FakeDrive& drive, int track,
                       const std::map<std::string, std::optional<std::string>>& env) {
    auto run = tunecut::testing::built_program(
        "cdclip", {wav_name(track), "/track=00" + std::to_string(track), "/wav", "/speed=4"},
        dir.path());
    run.env = drive.env();
    for (const auto& [k, v] : env) run.env[k] = v;
    return run_program(run);
  }
  // The database on `server` at /db, with the disc's own sums (confidence 5).
  void serve_the_discs_sums(tunecut::testing::LoopbackHttpServer& server) const {
    const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
    const DiscToc toc = generated_disc_toc(layout);
    const AccurateRipId id = accuraterip_id(toc);
    server.put(
        database_url("/db", id),
        {200, database_file(id, {pressing(toc, generated_disc_sums(layout), SumVersion::v2, 5)})});
  }
  static std::string wav_name(int track) { return "TRACK00" + std::to_string(track) + ".wav"; }

  TempDir dir;
  std::vector<std::int32_t> lengths;
  DiscImageFiles files;
  std::string bin;
};

enum class Expect { exact, exact_or_failure, failure, wrong_unseen };

// '+667', '0', '-1164', as the final line gives an offset.
std::string signed_text(int samples) { return (samples > 0 ? "+" : "") + std::to_string(samples); }

TEST_F(CdclipDrive, EveryFaultEndsInAnExactCopyOrAFailureWithNoFile) {
  const std::int32_t middle = track_start(2) + lengths[1] / 2;
  auto sectors = [&](SectorFaultKind kind, int count, int tries) {
    DriveFaults f;
    f.sectors = {{kind, middle, count, tries}};
    return f;
  };
  // In the track's last sectors, which the first pass leaves in the drive's cache.
  const std::int32_t near_end = track_start(3) - 40;
  auto late_sectors = [&](SectorFaultKind kind, int count, int tries) {
    DriveFaults f;
    f.sectors = {{kind, near_end, count, tries}};
    return f;
  };
  auto jitter = [](double share, int most) {
    DriveFaults f;
    f.jitter_share = share;
    f.jitter_max_samples = most;
    return f;
  };
  auto drops = [](double share, int most) {
    DriveFaults f;
    f.drop_share = share;
    f.drop_max_samples = most;
    return f;
  };
  auto offset = [](int samples) {
    DriveFaults f;
    f.read_offset = samples;
    return f;
  };
  FakeDriveSetup plain, no_c2, c2_never_set, inaccurate, cached, overread;
  no_c2.c2 = C2Support::absent;
  c2_never_set.c2 = C2Support::never_set;
  inaccurate.accurate_stream = false;
  inaccurate.c2 = C2Support::absent;
  cached.cache_sectors = 1000;
  cached.c2 = C2Support::absent;
  // Segmented caches, the drive giving no C2 flags: only reads from the disc can tell.
  auto segmented = [](int segments, int sectors, int buffer_kb = -1) {
    FakeDriveSetup s;
    s.c2 = C2Support::absent;
    s.cache_segments = segments;
    s.cache_sectors = sectors;
    s.buffer_kb = buffer_kb;
    s.fua_ignored = true;
    return s;
  };
  overread.overread_lead_out = true;
  using Env = std::map<std::string, std::optional<std::string>>;
  const Env none;
  const Env offset_667 = {{"CDCLIP_READ_OFFSET", "+667"}};

  struct Row {
    const char* name;
    DriveFaults faults;
    FakeDriveSetup setup;
    Env env;
    Expect expect;
    int track = 2;
    int silent_end = 0;
  };
  auto seeded = [](DriveFaults f, std::uint64_t seed) {
    f.seed = seed;
    return f;
  };
  auto jitter_and_drops = [&](int read_offset) {
    DriveFaults f = jitter(1.0, 1);
    f.drop_share = 0.5;
    f.drop_max_samples = 1;
    f.read_offset = read_offset;
    return f;
  };
  FakeDriveSetup inaccurate_c2 = inaccurate;
  inaccurate_c2.c2 = C2Support::honest;
  const Env short_limit = {{"CDCLIP_TIME_LIMIT", "15"}};
  const Env offset_6 = {{"CDCLIP_READ_OFFSET", "6"}, {"CDCLIP_TIME_LIMIT", "15"}};
  const Row rows[] = {
      {"none", {}, plain, none, Expect::exact},
      // Drives whose reads slip by a sample or two on many reads: both passes may agree on
      // a copy a sample off, which only reads apart from them can show.
      {"jitter 1 sample on 50% of reads, stream not accurate, seed 1", seeded(jitter(0.5, 1), 1),
       inaccurate_c2, short_limit, Expect::exact_or_failure},
      {"jitter 1 sample on 50% of reads, stream not accurate, seed 2", seeded(jitter(0.5, 1), 2),
       inaccurate_c2, short_limit, Expect::exact_or_failure},
      {"jitter 1 sample on 50% of reads, stream not accurate, seed 3", seeded(jitter(0.5, 1), 3),
       inaccurate_c2, short_limit, Expect::exact_or_failure},
      {"jitter 1 sample on every read", jitter(1.0, 1), plain, short_limit,
       Expect::exact_or_failure},
      {"jitter 2 samples on 80% of reads, no C2", jitter(0.8, 2), no_c2, short_limit,
       Expect::exact_or_failure},
      {"jitter and drops of 1 sample, read offset 6", jitter_and_drops(6), plain, offset_6,
       Expect::exact_or_failure},
      {"1 sector wrong the same way every read, C2, stream not accurate",
       sectors(SectorFaultKind::wrong_same, 1, 0), inaccurate_c2, none, Expect::failure},
      {"jitter on 10% of reads, up to 50 samples", jitter(0.1, 50), plain, none, Expect::exact},
      {"jitter on 50% of reads, up to 300 samples", jitter(0.5, 300), plain, none,
       Expect::exact_or_failure},
      {"jitter on 10% of reads, stream not accurate", jitter(0.1, 50), inaccurate, none,
       Expect::exact},
      {"dropped samples on 5% of reads, up to 20", drops(0.05, 20), plain, none,
       Expect::exact_or_failure},
      {"10 sectors unreadable for 3 tries", sectors(SectorFaultKind::unreadable, 10, 3), plain,
       none, Expect::exact},
      {"1 sector never readable", sectors(SectorFaultKind::unreadable, 1, 0), plain, none,
       Expect::failure},
      {"10 sectors wrong on the first 2 reads, C2",
       sectors(SectorFaultKind::wrong_first_reads, 10, 2), plain, none, Expect::exact},
      {"10 sectors wrong on the first read, no C2",
       sectors(SectorFaultKind::wrong_first_reads, 10, 1), no_c2, none, Expect::exact},
      {"10 sectors wrong on the first read, a cache of 1000 sectors",
       sectors(SectorFaultKind::wrong_first_reads, 10, 1), cached, none, Expect::exact},
      {"10 late sectors wrong on the first read, 4 cache segments of 500",
       late_sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(4, 500), none,
       Expect::exact},
      {"10 late sectors wrong on the first read, 16 cache segments of 64",
       late_sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(16, 64), none,
       Expect::exact},
      {"10 sectors wrong on the first read, 16 cache segments of 64",
       sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(16, 64), none, Expect::exact},
      {"10 late sectors wrong on the first read, 4x500 cache, says 0 KB",
       late_sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(4, 500, 0), none,
       Expect::exact},
      {"10 late sectors wrong on the first read, 4x500 cache, says 64 KB",
       late_sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(4, 500, 64), none,
       Expect::exact},
      // Far reads that exceed 8000 sectors do not fit on the disc beside the track.
      {"10 late sectors wrong on the first read, 2 cache segments of 4000",
       late_sectors(SectorFaultKind::wrong_first_reads, 10, 1), segmented(2, 4000), none,
       Expect::failure},
      {"10 sectors wrong on the first read, stream not accurate",
       sectors(SectorFaultKind::wrong_first_reads, 10, 1), inaccurate, none, Expect::exact},
      {"10 sectors wrong the same way every read, C2", sectors(SectorFaultKind::wrong_same, 10, 0),
       plain, none, Expect::failure},
      // No reading can see these: the drive flags nothing and every read agrees.
      {"10 sectors wrong the same way every read, no C2",
       sectors(SectorFaultKind::wrong_same, 10, 0), no_c2, none, Expect::wrong_unseen},
      {"10 sectors wrong the same way every read, C2 never set",
       sectors(SectorFaultKind::wrong_same, 10, 0), c2_never_set, none, Expect::wrong_unseen},
      {"10 sectors wrong differently every read, C2", sectors(SectorFaultKind::wrong_random, 10, 0),
       plain, none, Expect::failure},
      {"10 sectors wrong differently every read, no C2",
       sectors(SectorFaultKind::wrong_random, 10, 0), no_c2, none, Expect::failure},
      {"read offset +667, given", offset(667), plain, offset_667, Expect::exact},
      {"read offset -1164, given",
       offset(-1164),
       plain,
       {{"CDCLIP_READ_OFFSET", "-1164"}},
       Expect::exact},
      {"read offset +667 on the last track, no overread", offset(667), plain, offset_667,
       Expect::exact, 3, 667},
      {"read offset +667 on the last track, overread",
       offset(667),
       overread,
       {{"CDCLIP_READ_OFFSET", "+667"}, {"CDCLIP_OVERREAD", "1"}},
       Expect::exact,
       3},
  };
  std::printf("%-62s %6s %9s %7s\n", "fault", "exit", "read/sec", "seconds");
  for (const Row& row : rows) {
    const std::set<std::string> before = names_in(dir.path());
    FakeDrive drive(dir.path(), files.cue, row.faults, row.setup);
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = cdclip(drive, row.track, row.env);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string wav = wav_name(row.track);
    const bool made = names_in(dir.path()).contains(wav);
    const bool exact = made && dir.read(wav) == exact_wav(row.track, row.silent_end);
    std::printf("%-62s %6d %9.2f %7.2f%s\n", row.name, r.exit_code,
                static_cast<double>(drive.sectors_read()) /
                    lengths[static_cast<std::size_t>(row.track - 1)],
                seconds, r.exit_code == 0 && !exact ? "  (wrong copy)" : "");
    const bool offset_given = row.env.contains("CDCLIP_READ_OFFSET");
    EXPECT_EQ(r.err.starts_with("cdclip: warning: no read offset for this drive"), !offset_given)
        << row.name;
    if (r.exit_code == 0) {
      EXPECT_NE(row.expect, Expect::failure) << row.name << ": " << r.err;
      // The final line names the drive and the offset, after the test pass's CRC.
      const std::string reader =
          "drive TUNECUT FAKE DRIVE 1.0, read offset " +
          (offset_given ? signed_text(std::stoi(*row.env.at("CDCLIP_READ_OFFSET"))) + " set"
                        : std::string("none"));
      EXPECT_NE(r.err.find(", test CRC32 "), std::string::npos) << row.name << ": " << r.err;
      EXPECT_NE(r.err.find(", " + reader + ", "), std::string::npos) << row.name << ": " << r.err;
      EXPECT_EQ(exact, row.expect != Expect::wrong_unseen) << row.name << ": " << r.err;
      std::filesystem::remove(dir.path() / wav);
    } else {
      EXPECT_EQ(r.exit_code, 1) << row.name;
      EXPECT_TRUE(row.expect == Expect::failure || row.expect == Expect::exact_or_failure)
          << row.name << ": " << r.err;
      // One line on standard error, after the warning for the missing offset.
      EXPECT_TRUE(r.err.find("cdclip: ") != std::string::npos && r.err.ends_with("\n")) << row.name;
    }
    EXPECT_EQ(names_in(dir.path()), before) << row.name << ": no WAV, no temporary file";
  }
}

// The sums of the final line, from 'CRC32' to the end of the AccurateRip field.
std::string sums_of(const std::string& final_line) {
  const std::size_t from = final_line.find("CRC32 ");
  const std::size_t to = final_line.find(", ", final_line.find("AccurateRip v1 "));
  return from == std::string::npos || to == std::string::npos ? ""
                                                              : final_line.substr(from, to - from);
}

TEST_F(CdclipDrive, TheFinalLineCarriesTheSameSumsAsTheImagesAndTheTestPassAgrees) {
  // The image's sums are checked against zlib's CRC-32 and an independent AccurateRip
  // program (cdclip_program_test); the drive's copy of the first, a middle and the last
  // track must carry the same, and a test CRC equal to its CRC.
  FakeDrive drive(dir.path(), files.cue, {});
  for (int k = 1; k <= 3; ++k) {
    const ProgramResult from_drive = cdclip(drive, k, {{"CDCLIP_READ_OFFSET", "0"}});
    ASSERT_EQ(from_drive.exit_code, 0) << from_drive.err;
    auto image = tunecut::testing::built_program(
        "cdclip", {"IMAGE.wav", "/track=" + std::to_string(k)}, dir.path());
    image.env["CDCLIP_DEVICE"] = files.cue.string();
    const ProgramResult from_image = run_program(image);
    ASSERT_EQ(from_image.exit_code, 0) << from_image.err;
    const std::string sums = sums_of(from_image.err);
    ASSERT_FALSE(sums.empty()) << from_image.err;
    EXPECT_EQ(sums_of(from_drive.err), sums) << "track " << k;
    const std::string crc = sums.substr(6, 8);
    // No database answers here (the lookup goes to a closed port): both passes were read.
    EXPECT_NE(from_drive.err.find(
                  ", test CRC32 " + crc +
                  ", AccurateRip: unreachable, drive TUNECUT FAKE DRIVE 1.0, read offset 0 set, "),
              std::string::npos)
        << from_drive.err;
    EXPECT_EQ(dir.read(wav_name(k)), exact_wav(k));
  }
}

TEST_F(CdclipDrive, ADatabaseMatchMakesOnePassEnoughAndAnotherPressingReadsTwo) {
  // The database plays on 127.0.0.1 with the disc's own sums (confidence 5), or with the
  // sums of another pressing only. Either way the copy is exact; only a match spares the
  // second pass.
  tunecut::testing::LoopbackHttpServer server;
  const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  const DiscToc toc = generated_disc_toc(layout);
  const AccurateRipId id = accuraterip_id(toc);
  const std::vector<Sums> sums = generated_disc_sums(layout);
  std::vector<Sums> other = sums;
  for (Sums& s : other) s = {s.crc32, ~s.accuraterip_v1, ~s.accuraterip_v2};
  const struct {
    std::string name;
    std::vector<std::vector<AnswerTrack>> blocks;
    std::string verdict;
    bool one_pass;
  } rows[] = {
      {"known", {pressing(toc, sums, SumVersion::v2, 5)}, "AccurateRip: confidence 5", true},
      {"other", {pressing(toc, other, SumVersion::v1, 9)}, "AccurateRip: no match", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.put(database_url("/db", id), {200, database_file(id, row.blocks)});
    const std::filesystem::path own = dir.path() / row.name;
    std::filesystem::create_directories(own);
    FakeDrive drive(own, files.cue, {});
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = cdclip(drive, 2,
                                   {{"CDCLIP_READ_OFFSET", "0"},
                                    {"CDCLIP_ACCURATERIP_URL", server.url() + "/db"},
                                    {"no_proxy", "127.0.0.1"}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(wav_name(2)), exact_wav(2));
    EXPECT_NE(r.err.find(", " + row.verdict + ", drive TUNECUT FAKE DRIVE 1.0"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("test CRC32") == std::string::npos, row.one_pass) << r.err;
    const double per_sector = static_cast<double>(drive.sectors_read()) / lengths[1];
    if (row.one_pass)
      EXPECT_LE(per_sector, 1.1);
    else
      EXPECT_GE(per_sector, 2.0);
    std::printf("database %-5s: %.2f sectors read per track sector, %.2f s\n", row.name.c_str(),
                per_sector, seconds);
    std::filesystem::remove(dir.path() / wav_name(2));
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(CdclipDrive, TheSectorsTheDatabaseCannotSeeAreReadAgainBeforeOnePassCounts) {
  // The AccurateRip sums leave out the first five sectors of the disc's first track and the
  // last five of its last. Read wrong on the first read only, on a drive without C2, they
  // pass the database unseen: the copy reads them again, and since they differ, reads the
  // second pass too. A clean first track takes one pass and the few sectors read again.
  tunecut::testing::LoopbackHttpServer server;
  serve_the_discs_sums(server);
  const std::int32_t end = track_start(3) + lengths[2];
  const struct {
    std::string name;
    int track;
    std::vector<tunecut::testing::SectorFault> faults;
    bool one_pass;
  } rows[] = {
      {"first sectors of track 1", 1, {{SectorFaultKind::wrong_first_reads, 0, 5, 1}}, false},
      {"last sectors of track 3", 3, {{SectorFaultKind::wrong_first_reads, end - 5, 5, 1}}, false},
      {"clean track 1", 1, {}, true},
  };
  FakeDriveSetup no_c2;
  no_c2.c2 = C2Support::absent;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path own = dir.path() / ("t" + std::to_string(&row - rows));
    std::filesystem::create_directories(own);
    DriveFaults faults;
    faults.sectors = row.faults;
    FakeDrive drive(own, files.cue, faults, no_c2);
    const ProgramResult r = cdclip(drive, row.track,
                                   {{"CDCLIP_READ_OFFSET", "0"},
                                    {"CDCLIP_ACCURATERIP_URL", server.url() + "/db"},
                                    {"no_proxy", "127.0.0.1"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(wav_name(row.track)), exact_wav(row.track));
    EXPECT_NE(r.err.find("AccurateRip: confidence 5"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("test CRC32") == std::string::npos, row.one_pass) << r.err;
    const double per_sector = static_cast<double>(drive.sectors_read()) /
                              lengths[static_cast<std::size_t>(row.track - 1)];
    if (row.one_pass) {
      EXPECT_LE(per_sector, 1.1);
    }
    std::filesystem::remove(dir.path() / wav_name(row.track));
  }
}

TEST_F(CdclipDrive, ACacheThatCannotBeReadPastVerifiesOnlyWhatTheDatabaseConfirms) {
  // Two segments of 4000 sectors: far reads of more than 8000 do not fit beside the track.
  tunecut::testing::LoopbackHttpServer server;
  serve_the_discs_sums(server);
  FakeDriveSetup setup;
  setup.c2 = C2Support::absent;
  setup.cache_segments = 2;
  setup.cache_sectors = 4000;
  for (const char* own : {"db", "none"}) std::filesystem::create_directories(dir.path() / own);
  for (const bool database : {false, true}) {
    SCOPED_TRACE(database ? "database" : "no database");
    const std::filesystem::path own = dir.path() / (database ? "db" : "none");
    FakeDrive drive(own, files.cue, {}, setup);
    std::map<std::string, std::optional<std::string>> env = {{"CDCLIP_READ_OFFSET", "0"}};
    if (database) {
      env["CDCLIP_ACCURATERIP_URL"] = server.url() + "/db";
      env["no_proxy"] = "127.0.0.1";
    }
    const ProgramResult r = cdclip(drive, 2, env);
    if (database) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(dir.read(wav_name(2)), exact_wav(2));
      EXPECT_NE(r.err.find("AccurateRip: confidence 5"), std::string::npos) << r.err;
      std::filesystem::remove(dir.path() / wav_name(2));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err,
                "cdclip: the drive's cache could not be read past on track 2; copy not verified\n");
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.bin", "disc.cue", "db", "none"}));
  }
}

TEST_F(CdclipDrive, AHiddenCacheGivesNoWrongCopyWhetherTheDriveHonoursFuaOrIgnoresIt) {
  // A cache larger than the buffer that page 2A tells, on a small disc (as the fault sweep
  // found them): reads that slip now and then, and a second pass, re-reads and probes
  // answered from the cache agree with the first pass where it slipped. Reads with FUA
  // that the drive honours come from the disc; where it ignores them, the far reads keep
  // clear of every run read since the last defeat (the drive tells of less than 512 KB).
  const std::filesystem::path small_dir = dir.path() / "small";
  std::filesystem::create_directories(small_dir);
  const DiscImageFiles small = write_disc_image(small_dir, {{320, 290, 350}, {}, "disc.cue", ""});
  const std::string small_bin = tunecut::testing::read_file(small.bin);
  auto slips = [](std::uint64_t seed, double share, int most, int read_offset) {
    DriveFaults f;
    f.seed = seed;
    f.jitter_share = share;
    f.jitter_max_samples = most;
    f.read_offset = read_offset;
    return f;
  };
  const struct {
    const char* name;
    DriveFaults faults;
    C2Support c2;
    int segments, sectors, told_kb;
  } drives[] = {
      {"slips of 2 samples, C2 never set, 1 segment of 4000, says 0 KB", slips(2373, 0.5, 2, 6),
       C2Support::never_set, 1, 4000, 0},
      {"slips of 300 samples, no C2, 4 segments of 1000, says 64 KB", slips(2371, 0.3, 300, -1164),
       C2Support::absent, 4, 1000, 64},
  };
  for (const auto& d : drives) {
    for (const bool fua_ignored : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (fua_ignored ? ", FUA ignored" : ", FUA honoured"));
      const std::filesystem::path own =
          dir.path() / ("hidden" + std::to_string(&d - drives) + (fua_ignored ? "i" : "h"));
      std::filesystem::create_directories(own);
      FakeDriveSetup setup;
      setup.c2 = d.c2;
      setup.cache_segments = d.segments;
      setup.cache_sectors = d.sectors;
      setup.buffer_kb = d.told_kb;
      setup.fua_ignored = fua_ignored;
      FakeDrive drive(own, small.cue, d.faults, setup);
      const ProgramResult r =
          cdclip(drive, 1, {{"CDCLIP_READ_OFFSET", signed_text(d.faults.read_offset)}});
      const std::string wav = wav_name(1);
      if (r.exit_code == 0) {
        // Track 1 as the drive's offset gives it: silence before the disc's first sample.
        const std::int64_t shift = std::int64_t{d.faults.read_offset} * frame_bytes;
        std::string audio(sector_bytes(320), '\0');
        for (std::int64_t b = 0; b < static_cast<std::int64_t>(audio.size()); ++b)
          if (b + shift >= 0) audio[static_cast<std::size_t>(b)] = small_bin[b + shift];
        const auto header = wav_header(static_cast<std::uint32_t>(audio.size()));
        EXPECT_EQ(dir.read(wav), std::string(header.begin(), header.end()) + audio)
            << "a wrong copy with exit 0: " << r.err;
        std::filesystem::remove(dir.path() / wav);
      } else {
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / wav));
      }
      std::printf("%s, %s: exit %d\n", d.name, fua_ignored ? "FUA ignored" : "FUA honoured",
                  r.exit_code);
    }
  }
}

// The disc's sums as a copy of a pressing whose audio stands `shift` samples later on the
// disc (silence beyond the disc's ends): what a drive with offset 0 reads of it when
// corrected by +shift.
std::vector<Sums> shifted_disc_sums(const std::string& bin,
                                    const std::vector<std::int32_t>& lengths, int shift) {
  std::vector<Sums> sums;
  std::int64_t start = 0;
  const auto disc_frames = static_cast<std::int64_t>(bin.size() / frame_bytes);
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const TrackPlace place{std::int64_t{lengths[k]} * 588, k == 0, k + 1 == lengths.size()};
    sums.push_back(
        sums_at_shift(place, shift, [&](std::int64_t first, std::span<std::uint8_t> out) {
          for (std::size_t i = 0; i < out.size() / frame_bytes; ++i) {
            const std::int64_t frame = start + first + static_cast<std::int64_t>(i);
            const bool inside = frame >= 0 && frame < disc_frames;
            for (int b = 0; b < frame_bytes; ++b)
              out[i * frame_bytes + b] =
                  inside ? static_cast<std::uint8_t>(bin[frame * frame_bytes + b]) : 0;
          }
        }));
    start += std::int64_t{lengths[k]} * 588;
  }
  return sums;
}

TEST_F(CdclipDrive, TheDriveListGivesAListedDriveItsOffsetAndASettingStillWins) {
  // The fake drive reads 667 samples late. The database knows the disc's own sums; the
  // list names the drive (or not, or is broken). A drive the list names is corrected with
  // no setting, and one pass that the database confirms is the copy.
  tunecut::testing::LoopbackHttpServer server;
  serve_the_discs_sums(server);
  using tunecut::cdclip::ListedDrive;
  const std::string listed =
      drive_offset_list_file({{"ACME - CDROM 52X", -30}, {"TUNECUT - FAKE DRIVE", 667}});
  const std::string unlisted = drive_offset_list_file({{"TUNECUT - FAKE DRIVE 2", 667}});
  const struct {
    std::string name;
    int status;
    std::string list;
    std::optional<std::string> setting;
    std::string offset_text;  // of the final line
    bool exact;
  } rows[] = {
      {"listed", 200, listed, std::nullopt, "read offset +667 from the drive list", true},
      {"listed, set", 200, listed, "+667", "read offset +667 set", true},
      {"listed, set otherwise", 200, listed, "0", "read offset 0 set", false},
      {"not listed", 200, unlisted, std::nullopt, "read offset none", false},
      {"list cut short", 200, listed.substr(0, listed.size() - 5), std::nullopt, "read offset none",
       false},
      {"no list", 404, "", std::nullopt, "read offset none", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.put("/db/DriveOffsets.bin", {row.status, row.list});
    const std::filesystem::path own = dir.path() / ("list" + std::to_string(&row - rows));
    std::filesystem::create_directories(own);
    DriveFaults faults;
    faults.read_offset = 667;
    FakeDrive drive(own, files.cue, faults);
    std::map<std::string, std::optional<std::string>> env = {
        {"CDCLIP_ACCURATERIP_URL", server.url() + "/db"}, {"no_proxy", "127.0.0.1"}};
    if (row.setting) env["CDCLIP_READ_OFFSET"] = *row.setting;
    const ProgramResult r = cdclip(drive, 2, env);
    const bool offset_known = row.offset_text != "read offset none";
    EXPECT_EQ(r.err.starts_with("cdclip: warning: no read offset for this drive"), !offset_known)
        << r.err;
    EXPECT_NE(r.err.find(", drive TUNECUT FAKE DRIVE 1.0, " + row.offset_text + ", "),
              std::string::npos)
        << r.err;
    if (row.exact) {
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(dir.read(wav_name(2)), exact_wav(2));
      EXPECT_NE(r.err.find(", AccurateRip: confidence 5, "), std::string::npos) << r.err;
      EXPECT_LE(static_cast<double>(drive.sectors_read()) / lengths[1], 1.1) << "one pass";
    }
    std::filesystem::remove(dir.path() / wav_name(2));
  }
  // Each drive's cache asked for the list once, the runs with a setting never.
  std::size_t list_requests = 0;
  for (const std::string& path : server.requests()) list_requests += path == "/db/DriveOffsets.bin";
  EXPECT_EQ(list_requests, 4u);
}

TEST_F(CdclipDrive, ADiscKnownOnlyFromAPressingShiftedByNSamplesIsConfirmedAtOffsetN) {
  // The database knows the disc only from a pressing whose audio stands N samples off this
  // one's: the copy matches at offset N, and that match spares the second pass.
  tunecut::testing::LoopbackHttpServer server;
  const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  const DiscToc toc = generated_disc_toc(layout);
  const AccurateRipId id = accuraterip_id(toc);
  for (const int shift : {-633, 1, 2940}) {
    SCOPED_TRACE(shift);
    server.put(database_url("/db", id),
               {200, database_file(id, {pressing(toc, shifted_disc_sums(bin, lengths, shift),
                                                 SumVersion::v2, 12)})});
    const std::filesystem::path own = dir.path() / ("shift" + std::to_string(shift));
    std::filesystem::create_directories(own);
    FakeDrive drive(own, files.cue, {});
    const ProgramResult r = cdclip(drive, 2,
                                   {{"CDCLIP_READ_OFFSET", "0"},
                                    {"CDCLIP_ACCURATERIP_URL", server.url() + "/db"},
                                    {"no_proxy", "127.0.0.1"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(wav_name(2)), exact_wav(2));
    const std::string sign = shift > 0 ? "+" : "";
    EXPECT_NE(r.err.find(", AccurateRip: confidence 12 at offset " + sign + std::to_string(shift) +
                         " (another pressing), "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("test CRC32"), std::string::npos) << "one pass: " << r.err;
    EXPECT_LE(static_cast<double>(drive.sectors_read()) / lengths[1], 1.1);
    std::filesystem::remove(dir.path() / wav_name(2));
  }
}

TEST_F(CdclipDrive, OffsetFindsTheDrivesReadOffsetInOneReadOfEachTrack) {
  tunecut::testing::LoopbackHttpServer server;
  serve_the_discs_sums(server);
  const std::int32_t disc_sectors = track_start(3) + lengths[2];
  for (const int read_offset : {667, -1164, 0, 2940, -2940, 6}) {
    SCOPED_TRACE(read_offset);
    const std::filesystem::path own = dir.path() / ("offset" + std::to_string(read_offset));
    std::filesystem::create_directories(own);
    DriveFaults faults;
    faults.read_offset = read_offset;
    FakeDrive drive(own, files.cue, faults);
    auto run = tunecut::testing::built_program("cdclip", {"/offset"}, own);
    run.env = drive.env();
    run.env["CDCLIP_ACCURATERIP_URL"] = server.url() + "/db";
    run.env["no_proxy"] = "127.0.0.1";
    run.env["CDCLIP_READ_OFFSET"] = "+30";  // not used: the drive is read as it comes
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = run_program(run);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string text = signed_text(read_offset);
    // At the edge the first track reaches one sample before the disc, which the drive
    // cannot read: the other two agree.
    const int agree = read_offset == -2940 ? 2 : 3;
    EXPECT_NE(r.out.find("Read offset " + text + ": " + std::to_string(agree) +
                         " of 3 tracks agree, confidence " + std::to_string(5 * agree) +
                         " (drive TUNECUT FAKE DRIVE 1.0; "),
              std::string::npos)
        << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("Use it with CDCLIP_READ_OFFSET=" + text + "\n")) << r.out;
    // Each track once with its margin of 5 sectors each side (6 where the offset splits
    // sectors), less what lies outside the disc: one read of the disc, and the probe.
    const tunecut::testing::DriveCounts counts = drive.counts();
    EXPECT_LE(counts.sectors_read, disc_sectors + 3 * 2 * 6 + 1);
    EXPECT_GE(counts.sectors_read, disc_sectors);
    std::printf(
        "/offset, read offset %+5d: %.2f s, %lld read commands, %lld sectors read "
        "(%d on the disc)\n",
        read_offset, seconds, static_cast<long long>(counts.read_commands),
        static_cast<long long>(counts.sectors_read), disc_sectors);
  }
}

TEST_F(CdclipDrive, OffsetSaysPlainlyWhenTheDatabaseCannotTell) {
  tunecut::testing::LoopbackHttpServer server;
  const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  const DiscToc toc = generated_disc_toc(layout);
  const AccurateRipId id = accuraterip_id(toc);
  std::vector<Sums> other = generated_disc_sums(layout);
  for (Sums& s : other) s = {s.crc32, ~s.accuraterip_v1, ~s.accuraterip_v2};
  const struct {
    std::string name;
    std::optional<std::string> database;  // none: not in the database
    std::map<std::string, std::optional<std::string>> env;
    std::string err;
  } rows[] = {
      {"not in the database",
       std::nullopt,
       {},
       "cdclip: the AccurateRip database does not know this disc, so its sums cannot show the "
       "drive's read offset; try a disc that others have copied\n"},
      {"no offset matches",
       database_file(id, {pressing(toc, other, SumVersion::v2, 5)}),
       {},
       "cdclip: no read offset from -2940 to +2940 gives sums the database knows on 2 tracks "
       "(3 of 3 tracks read); the disc may be damaged, or known only from other pressings\n"},
      {"lookups off",
       std::nullopt,
       {{"CDCLIP_ACCURATERIP", "0"}},
       "cdclip: /offset compares the drive's reads with the AccurateRip database, and "
       "CDCLIP_ACCURATERIP turns lookups off\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.put(database_url("/db", id), row.database ? LoopbackHttpServer::Reply{200, *row.database}
                                                     : LoopbackHttpServer::Reply{404, ""});
    const std::filesystem::path own = dir.path() / ("none" + std::to_string(&row - rows));
    std::filesystem::create_directories(own);
    FakeDrive drive(own, files.cue, {});
    auto run = tunecut::testing::built_program("cdclip", {"/offset"}, own);
    run.env = drive.env();
    run.env["CDCLIP_ACCURATERIP_URL"] = server.url() + "/db";
    run.env["no_proxy"] = "127.0.0.1";
    for (const auto& [k, v] : row.env) run.env[k] = v;
    const ProgramResult r = run_program(run);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, row.err);
  }
  auto image = tunecut::testing::built_program("cdclip", {"/offset"}, dir.path());
  image.env["CDCLIP_DEVICE"] = files.cue.string();
  const ProgramResult r = run_program(image);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "cdclip: /offset reads a CD drive, and a disc image holds the disc's own samples\n");
}

TEST_F(CdclipDrive, AnUnverifiedCopyIsKeptOnlyOnRequestAndTheOffsetIsForDrivesOnly) {
  DriveFaults bad;
  bad.sectors = {{SectorFaultKind::unreadable, track_start(2) + 100, 3, 0}};
  FakeDrive drive(dir.path(), files.cue, bad);
  const ProgramResult r =
      cdclip(drive, 2, {{"CDCLIP_KEEP_SUSPECT", "1"}, {"CDCLIP_READ_OFFSET", "0"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with(
      "cdclip: copy not verified: 3 suspect sectors in track 2, the first at sector " +
      std::to_string(track_start(2) + 100) + " (0:01.33 into the track)"))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("; the unverified copy is kept as TRACK002.suspect.wav\n")) << r.err;
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"disc.bin", "disc.cue", "TRACK002.suspect.wav"}));
  EXPECT_EQ(dir.read("TRACK002.suspect.wav").size(), exact_wav(2).size());

  auto image = tunecut::testing::built_program("cdclip", {"IMAGE.wav", "/track=2"}, dir.path());
  image.env = {{"CDCLIP_DEVICE", files.cue.string()}, {"CDCLIP_READ_OFFSET", "+667"}};
  const ProgramResult from_image = run_program(image);
  EXPECT_EQ(from_image.exit_code, 0);
  EXPECT_TRUE(
      from_image.err.starts_with("cdclip: CDCLIP_READ_OFFSET is not applied to a disc image, which "
                                 "holds the disc's own samples\n"))
      << from_image.err;
  EXPECT_EQ(dir.read("IMAGE.wav"), exact_wav(2));
}

// The drive layer and paranoia are loaded when the drive is opened; on a system without
// one of them the copy fails with its name.
TEST_F(CdclipDrive, FailsWithTheReasonWhenTheDriveLayerCannotBeLoaded) {
  for (const char* refused : {CDCLIP_TEST_CDDA_SONAME, CDCLIP_TEST_PARANOIA_SONAME}) {
    FakeDrive drive(dir.path(), files.cue, {});
    std::map<std::string, std::optional<std::string>> env = drive.env();
    const ProgramResult r =
        cdclip(drive, 2,
               {{"LD_PRELOAD", *env["LD_PRELOAD"] + ":" + CDCLIP_TEST_REFUSING_PRELOAD},
                {"CDCLIP_TEST_REFUSED_LIBRARIES", refused}});
    EXPECT_EQ(r.exit_code, 1) << refused;
    EXPECT_EQ(r.err, "cdclip: cannot read audio from " + *env["CDCLIP_DEVICE"] + ": cannot load " +
                         refused + " (not found)\n");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.bin", "disc.cue"}));
  }
}

// A drive so bad that paranoia would retry for many minutes: the copy ends at its time
// limit, with the reason, and leaves nothing behind.
TEST_F(CdclipDrive, TheTimeLimitHoldsOnADriveThatParanoiaWouldRetryForMinutes) {
  DriveFaults faults;
  faults.read_offset = 30;
  faults.jitter_share = 1.0;
  faults.jitter_max_samples = 100;
  const std::int32_t start = track_start(2);
  faults.sectors = {{SectorFaultKind::unreadable, start + 300, 40, 0},
                    {SectorFaultKind::wrong_random, start + 1000, 40, 0}};
  FakeDriveSetup setup;
  setup.accurate_stream = false;  // read through paranoia
  setup.c2 = C2Support::absent;
  const std::set<std::string> before = names_in(dir.path());
  FakeDrive drive(dir.path(), files.cue, faults, setup);
  const auto started = std::chrono::steady_clock::now();
  const ProgramResult r =
      cdclip(drive, 2, {{"CDCLIP_READ_OFFSET", "+30"}, {"CDCLIP_TIME_LIMIT", "4"}});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("cdclip: time limit of 4 s reached on track 2 in the "), std::string::npos)
      << r.err;
  EXPECT_LT(seconds, 4 + 5) << r.err;
  EXPECT_EQ(names_in(dir.path()), before) << "no WAV, no temporary file";
}

// Drives whose reads jitter on every read on the first track, under a read offset, with
// overread asked for. Each mix once crashed inside paranoia: one because paranoia was
// seeked again after it had read; one because its drift correction, near the disc's start,
// dropped the audio it was matching. The copy ends in an exact file or a failure with
// nothing left behind, never a signal.
TEST_F(CdclipDrive, ADriveThatJittersOnEveryReadAtTheDiscsStartEndsWithoutACrash) {
  struct Mix {
    const char* name;
    std::vector<std::int32_t> lengths;
    DriveFaults faults;
    FakeDriveSetup setup;
    int offset_given;
  };
  Mix seeked_again{"slips of up to 30 samples, offset -30", track_lengths(3, 8), {}, {}, -30};
  seeked_again.faults.read_offset = -30;
  seeked_again.faults.jitter_share = 1.0;
  seeked_again.faults.jitter_max_samples = 30;
  seeked_again.faults.seed = 1068;
  seeked_again.faults.sectors = {{SectorFaultKind::unreadable, 718, 5, 5},
                                 {SectorFaultKind::wrong_same, 579, 5, 0}};
  seeked_again.setup.c2 = C2Support::never_set;
  seeked_again.setup.accurate_stream = false;
  seeked_again.setup.far_seek_sectors = 0;
  Mix drifting{
      "slips of up to 300 samples, offset -1164 given as -30", {320, 290, 350}, {}, {}, -30};
  drifting.faults.read_offset = -1164;
  drifting.faults.jitter_share = 1.0;
  drifting.faults.jitter_max_samples = 300;
  drifting.faults.seed = 2227;
  drifting.faults.sectors = {{SectorFaultKind::wrong_same, 249, 1, 0},
                             {SectorFaultKind::wrong_same, 169, 5, 0}};
  drifting.setup.c2 = C2Support::honest;
  drifting.setup.cache_segments = 4;
  drifting.setup.fua_ignored = true;
  drifting.setup.overread_lead_in = true;
  drifting.setup.overread_lead_out = true;
  for (const Mix& mix : {seeked_again, drifting}) {
    SCOPED_TRACE(mix.name);
    lengths = mix.lengths;
    files = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
    bin = dir.read("disc.bin");
    const std::set<std::string> before = names_in(dir.path());
    FakeDrive drive(dir.path(), files.cue, mix.faults, mix.setup);
    const std::string given = std::to_string(mix.offset_given);
    const ProgramResult r = cdclip(
        drive, 1,
        {{"CDCLIP_READ_OFFSET", given}, {"CDCLIP_OVERREAD", "1"}, {"CDCLIP_TIME_LIMIT", "60"}});
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << ": " << r.err;
    if (r.exit_code == 0) {
      // The samples before the disc's start lie in the lead-in: silence.
      std::string want = exact_wav(1);
      std::fill_n(want.begin() + wav_header_bytes, -mix.offset_given * frame_bytes, '\0');
      EXPECT_TRUE(dir.read(wav_name(1)) == want) << r.err;
      std::filesystem::remove(dir.path() / wav_name(1));
    } else {
      EXPECT_EQ(names_in(dir.path()), before) << r.err;
    }
  }
}

TEST_F(CdclipDrive, TheWholeJobCopiesThreeTracksExactlyFromADriveThatJitters) {
  DriveFaults light;
  light.jitter_share = 0.1;
  light.jitter_max_samples = 50;
  FakeDrive drive(dir.path(), files.cue, light);
  const std::filesystem::path work = dir.path() / "work";
  std::filesystem::create_directories(work);
  auto run = tunecut::testing::built_program("tunecut", {"4", "1-3"}, work);
  run.env = drive.env();
  run.env["COMSPEC"] = std::nullopt;
  run.env["NO87"] = std::nullopt;
  run.env["CDCLIP_READ_OFFSET"] = "0";
  run.env["PATH"] = tunecut::testing::bin_dir().string() + ":/usr/bin:/bin";
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(tunecut::testing::read_file(work / wav_name(k)) == exact_wav(k)) << "track " << k;
  EXPECT_EQ(tunecut::testing::read_file(work / "tunecut.log"),
            "Reading Track 001\r\nReading Track 002\r\nReading Track 003\r\n");
}

}  // namespace
}  // namespace tunecut::cdclip
