// cdclip.log and /toc on the fake drive: the drive's name, the offset and where it came
// from, re-read sectors on the final line and in the log, the suspect sectors of a copy
// that failed, what the disc says of itself (MCN, ISRCs, flags, CD-TEXT), the cue sheet of
// a drive's rip read back. Needs root (mknod); skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/cdclip/disc_image_writer.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/log_records.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::DiscText;
using tunecut::testing::DriveFaults;
using tunecut::testing::FakeDrive;
using tunecut::testing::log_records;
using tunecut::testing::ProgramResult;
using tunecut::testing::SectorFaultKind;
using tunecut::testing::TempDir;
using Env = std::map<std::string, std::optional<std::string>>;

class CdclipLogDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = FakeDrive::unavailable_reason())
      GTEST_SKIP() << "no fake CD drive: " << *why;
    lengths = track_lengths(3, 20);
    files = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  }
  ProgramResult cdclip(const FakeDrive& drive, const std::vector<std::string>& args,
                       const Env& env) {
    auto run = tunecut::testing::built_program("cdclip", args, dir.path());
    run.env = drive.env();
    run.env["CDCLIP_LOG"] = "";
    for (const auto& [k, v] : env) run.env[k] = v;
    return run_program(run);
  }
  TempDir dir;
  std::vector<std::int32_t> lengths;
  DiscImageFiles files;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The final line's field, from `name` to the next comma.
std::string field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return "";
  return line.substr(at + name.size(), line.find(',', at) - at - name.size());
}

TEST_F(CdclipLogDrive, ReReadSectorsExplainATestCrcThatDiffersFromTheCopys) {
  // Read wrong, and flagged by C2, by both passes: the re-reads settle on the disc's
  // audio, which replaces the first pass's, and the test pass's CRC is of its wrong reads.
  DriveFaults faults;
  faults.sectors = {{SectorFaultKind::wrong_first_reads, lengths[0] + 200, 10, 2}};
  FakeDrive drive(dir.path(), files.cue, faults);
  const ProgramResult r =
      cdclip(drive, {"TRACK002.wav", "/track=2", "/wav"}, {{"CDCLIP_READ_OFFSET", "+6"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // '..., test CRC32 XXXXXXXX, 11 sectors re-read, ...'
  const std::size_t words = r.err.find(" sectors re-read, ");
  ASSERT_NE(words, std::string::npos) << r.err;
  const std::size_t from = r.err.rfind(", ", words) + 2;
  const std::string count = r.err.substr(from, words - from);
  EXPECT_GE(std::stoi(count), 10) << r.err;

  const auto records = log_records(dir.read("cdclip.log"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("drive"), "TUNECUT FAKE DRIVE 1.0");
  EXPECT_EQ(records[0].at("read offset"), "+6");
  EXPECT_EQ(records[0].at("read offset source"), "set");
  const auto& track = records[1];
  EXPECT_EQ(track.at("read"), "two passes");
  EXPECT_EQ(track.at("re-read sectors"), count);
  EXPECT_GE(std::stoi(track.at("replaced sectors")), 10);
  EXPECT_LE(std::stoi(track.at("replaced sectors")), std::stoi(count));
  EXPECT_EQ(track.at("CRC32"), field(r.err, "CRC32 "));
  EXPECT_NE(
      r.err.find(", test CRC32 " + track.at("test CRC32") + ", " + count + " sectors re-read, "),
      std::string::npos)
      << r.err;
  EXPECT_NE(track.at("test CRC32"), track.at("CRC32"));
  EXPECT_EQ(track.at("verdict"), "AccurateRip: unreachable");
  EXPECT_EQ(track.at("outcome"), "verified");
}

TEST_F(CdclipLogDrive, AFailedCopyIsLoggedWithItsSuspectSectorsAndTheScreensReason) {
  DriveFaults bad;
  bad.sectors = {{SectorFaultKind::unreadable, lengths[0] + 100, 3, 0}};
  FakeDrive drive(dir.path(), files.cue, bad);
  const ProgramResult r = cdclip(drive, {"TRACK002.wav", "/track=2", "/wav"}, {});
  ASSERT_EQ(r.exit_code, 1);
  const auto records = log_records(dir.read("cdclip.log"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("read offset"), "0");
  EXPECT_EQ(records[0].at("read offset source"), "none");
  EXPECT_EQ(records[1].at("suspect sectors"), "3");
  const std::string reason = records[1].at("outcome");
  ASSERT_TRUE(reason.starts_with("failed: copy not verified: 3 suspect sectors")) << reason;
  EXPECT_TRUE(r.err.ends_with("cdclip: " + reason.substr(8) + "\n")) << r.err;
}

TEST_F(CdclipLogDrive, TocNamesTheDriveAndListsItsTracks) {
  FakeDrive drive(dir.path(), files.cue, {});
  const ProgramResult r = cdclip(drive, {"/toc"}, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("drive TUNECUT FAKE DRIVE 1.0\n3 tracks (3 audio), ")) << r.out;
  char second[128];
  std::snprintf(second, sizeof second, "\n   02  audio  %10d  (", lengths[0]);
  EXPECT_NE(r.out.find(second), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("cdclip.log"));
}

TEST_F(CdclipLogDrive, TheDiscsMcnIsrcsFlagsAndCdTextReachTheLogAndTheListing) {
  DiscText text;
  text.mcn = "0724384260910";
  text.isrcs = {{1, "GBAYE6800011"}, {3, "USRC17607839"}};
  text.pre_emphasis = {{2, true}};
  text.copy_permitted = {{2, true}, {3, true}};
  // Long enough that titles cross the 12-byte packs, one track without a title.
  text.titles = {{0, "An Album Title"}, {1, "First"}, {3, "The Third Song, Rather Long"}};
  text.performers = {{0, "The Band"}};
  FakeDrive drive(dir.path(), files.cue, {}, {}, text);

  const std::map<std::string, std::string> expected = {
      {"MCN", "0724384260910"},
      {"title", "An Album Title"},
      {"performer", "The Band"},
      {"track 01 ISRC", "GBAYE6800011"},
      {"track 01 flags", "none"},
      {"track 01 title", "First"},
      {"track 02 flags", "pre-emphasis, copy permitted"},
      {"track 03 ISRC", "USRC17607839"},
      {"track 03 flags", "copy permitted"},
      {"track 03 title", "The Third Song, Rather Long"},
  };
  const ProgramResult r = cdclip(drive, {"TRACK001.wav", "/track=1", "/wav"}, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto records = log_records(dir.read("cdclip.log"));
  ASSERT_EQ(records.size(), 2u);
  for (const auto& [key, value] : expected) EXPECT_EQ(records[0].at(key), value) << key;
  for (const char* absent : {"songwriter", "track 02 ISRC", "track 02 title", "track 01 performer"})
    EXPECT_EQ(records[0].values.count(absent), 0u) << absent;

  const ProgramResult toc = cdclip(drive, {"/toc"}, {});
  ASSERT_EQ(toc.exit_code, 0) << toc.err;
  for (const auto& [key, value] : expected)
    EXPECT_NE(toc.out.find("\n" + key + ": " + value + "\n"), std::string::npos) << key << "\n"
                                                                                 << toc.out;
}

TEST_F(CdclipLogDrive, ADiscThatSaysNothingOfItselfHasOnlyItsFlags) {
  FakeDrive drive(dir.path(), files.cue, {});
  const ProgramResult toc = cdclip(drive, {"/toc"}, {});
  ASSERT_EQ(toc.exit_code, 0) << toc.err;
  EXPECT_EQ(toc.out.find("MCN"), std::string::npos) << toc.out;
  EXPECT_EQ(toc.out.find("ISRC"), std::string::npos) << toc.out;
  EXPECT_EQ(toc.out.find("title"), std::string::npos) << toc.out;
  EXPECT_NE(toc.out.find("\ntrack 03 flags: none\n"), std::string::npos) << toc.out;
  EXPECT_NE(toc.out.find("\nhidden track one: none\n"), std::string::npos) << toc.out;
}

// The listing's line of pregaps.
std::string pregaps_line(const std::string& listing) {
  const std::size_t at = listing.find("\npregaps: ");
  if (at == std::string::npos) return "";
  return listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
}

TEST_F(CdclipLogDrive, TheCueSheetOfADrivesRipGivesTheDrivesDiscBack) {
  tunecut::testing::FakeDriveSetup noisy_q;
  noisy_q.q_lag_sectors = 2;
  noisy_q.q_crc_error_share = 0.1;
  tunecut::testing::FakeDriveSetup no_q;
  no_q.subchannel_q = false;
  const struct {
    const char* name;
    std::int32_t pregap;
    tunecut::testing::FakeDriveSetup setup;
    const char* pregaps;  // the listing's line from the drive
  } cases[] = {
      {"no pregaps", 0, {}, "pregaps: none"},
      {"two-second pregaps, a noisy Q that lags", 150, noisy_q,
       "pregaps: track 02 150 sectors (00:02:00), track 03 150 sectors (00:02:00)"},
      {"a drive that gives no Q", 150, no_q,
       "pregaps: unknown (the drive gave no usable Q sub-channel)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir / c.name;
    std::filesystem::create_directories(folder / "rip");
    DiscImageLayout layout{lengths, {}, "disc.cue", ""};
    layout.pregap_sectors = c.pregap;
    const DiscImageFiles image = write_disc_image(folder, layout);
    FakeDrive drive(folder, image.cue, {}, c.setup);
    auto run_cdclip = [&](const std::vector<std::string>& args, const Env& env) {
      auto run = tunecut::testing::built_program("cdclip", args, folder);
      run.env = drive.env();
      run.env["CDCLIP_LOG"] = "";
      for (const auto& [k, v] : env) run.env[k] = v;
      return run_program(run);
    };
    std::vector<std::string> finals;
    tunecut::testing::DriveCounts after_first;
    for (int k = 1; k <= 3; ++k) {
      const std::string n = std::to_string(k);
      const ProgramResult r = run_cdclip({"rip/TRACK00" + n + ".wav", "/track=" + n, "/wav"},
                                         {{"CDCLIP_READ_OFFSET", "+6"}, {"CDCLIP_CUE", "1"}});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      finals.push_back(r.err);
      if (k == 1) after_first = drive.counts();
    }
    // The first run asked the drive; the later ones read what it kept.
    EXPECT_GT(after_first.subchannel_reads, 0);
    EXPECT_GT(after_first.disc_queries, 0);
    EXPECT_EQ(drive.counts().subchannel_reads, after_first.subchannel_reads);
    EXPECT_EQ(drive.counts().disc_queries, after_first.disc_queries);

    const ProgramResult toc = run_cdclip({"/toc"}, {});
    ASSERT_EQ(toc.exit_code, 0) << toc.err;
    EXPECT_EQ(pregaps_line(toc.out), c.pregaps) << toc.out;
    EXPECT_EQ(drive.counts().subchannel_reads, after_first.subchannel_reads);

    const std::string sheet = read_file(folder / "rip/cdclip.cue");
    std::size_t index00 = 0;
    for (std::size_t at = sheet.find("INDEX 00"); at != std::string::npos;
         at = sheet.find("INDEX 00", at + 1))
      ++index00;
    EXPECT_EQ(index00,
              std::string_view(c.pregaps).find("track 02") != std::string_view::npos ? 2u : 0u)
        << sheet;

    Env from_sheet = {{"CDCLIP_DEVICE", (folder / "rip/cdclip.cue").string()},
                      {"CDCLIP_LOG", (folder / "again.log").string()},
                      {"LD_PRELOAD", std::nullopt}};
    const ProgramResult again = run_cdclip({"again.wav", "/track=2", "/wav"}, from_sheet);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    for (const char* sum : {"CRC32 ", "AccurateRip v1 ", " v2 "})
      EXPECT_EQ(field(again.err, sum), field(finals[1], sum)) << sum;
    const auto from_drive = log_records(read_file(folder / "rip/cdclip.log")).at(0);
    const auto from_cue = log_records(read_file(folder / "again.log")).at(0);
    for (const char* key : {"tracks", "track 01", "track 02", "track 03", "lead-out",
                            "AccurateRip id", "CDDB id", "MusicBrainz disc id"})
      EXPECT_EQ(from_cue.at(key), from_drive.at(key)) << key;
    const ProgramResult sheet_toc = run_cdclip({"/toc"}, from_sheet);
    ASSERT_EQ(sheet_toc.exit_code, 0) << sheet_toc.err;
    if (c.setup.subchannel_q)
      EXPECT_EQ(pregaps_line(sheet_toc.out), c.pregaps) << sheet_toc.out;
    else
      EXPECT_EQ(pregaps_line(sheet_toc.out), "pregaps: none") << sheet_toc.out;
  }
}

TEST_F(CdclipLogDrive, WithoutACacheFolderEachRunAsksTheDrive) {
  FakeDrive drive(dir.path(), files.cue, {});
  const Env no_cache = {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}};
  ASSERT_EQ(cdclip(drive, {"/toc"}, no_cache).exit_code, 0);
  const auto first = drive.counts();
  EXPECT_EQ(first.subchannel_reads, 2) << "one read before each track after the first";
  ASSERT_EQ(cdclip(drive, {"/toc"}, no_cache).exit_code, 0);
  EXPECT_EQ(drive.counts().subchannel_reads, 2 * first.subchannel_reads);
  EXPECT_EQ(drive.counts().disc_queries, 2 * first.disc_queries);
}

}  // namespace
}  // namespace tunecut::cdclip
