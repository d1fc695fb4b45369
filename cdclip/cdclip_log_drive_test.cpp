// cdclip.log and /toc on the fake drive: the drive's name, the offset and where it came
// from, re-read sectors on the final line and in the log, the suspect sectors of a copy
// that failed, what the disc says of itself (MCN, ISRCs, flags, CD-TEXT), the cue sheet of
// a drive's rip read back, an enhanced and a mixed-mode CD among them. Needs root (mknod);
// skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/cdclip/data_track_discs.h"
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

// Runs the built program against a simulated CD drive and holds three accounts of one disc against
// each other: the final line on standard error, the parsed log records and the /toc listing. SetUp
// writes a three-track image; a test hands its cue sheet to a FakeDrive, with faults or disc text
// where it needs them, and passes the drive's environment to the child process. The round-trip
// tests rip from the drive with a cue sheet asked for, then name that sheet as the device and
// expect equal sums and disc lines.
class CdclipLogDrive : public ::testing::Test {
 protected:
  // The skip returns from SetUp and gtest then leaves the test body out, so no FakeDrive is made
  // where it cannot work.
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
    // Last, so that a test's own setting wins over the drive's variables; a nullopt also replaces
    // the value set before it.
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
  // Takes the first match, so "CRC32 " gives the copy's sum, which stands before ", test CRC32 "
  // on the line. The value runs to a comma: of "AccurateRip v1 AAAAAAAA v2 BBBBBBBB, " the name
  // "AccurateRip v1 " gives "AAAAAAAA v2 BBBBBBBB". With no comma after it, the value runs to the
  // end of the line, where substr stops.
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return "";
  return line.substr(at + name.size(), line.find(',', at) - at - name.size());
}

TEST_F(CdclipLogDrive, ReReadSectorsExplainATestCrcThatDiffersFromTheCopys) {
  // Read wrong, and flagged by C2, by both passes: the re-reads settle on the disc's
  // audio, which replaces the first pass's, and the test pass's CRC is of its wrong reads.
  DriveFaults faults;
  // Track 2 starts at sector lengths[0], so the ten faulty sectors lie 200 into it; the 2 makes
  // the first two reads of them wrong, one for each pass.
  faults.sectors = {{SectorFaultKind::wrong_first_reads, lengths[0] + 200, 10, 2}};
  FakeDrive drive(dir.path(), files.cue, faults);
  // An offset of six samples shifts the copy against the drive's sectors, so ten bad sectors can
  // touch eleven of the track's, as in the line quoted below; the test therefore asks for at least
  // ten.
  const ProgramResult r =
      cdclip(drive, {"TRACK002.wav", "/track=2", "/wav"}, {{"CDCLIP_READ_OFFSET", "+6"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // '..., test CRC32 XXXXXXXX, 11 sectors re-read, ...'
  const std::size_t words = r.err.find(" sectors re-read, ");
  ASSERT_NE(words, std::string::npos) << r.err;
  // Walks back from the words to the comma before them and over ", ": in the line above this
  // leaves "11" as text, which is compared as it stands with the log's field.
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
  // Equal sums would mean that the test CRC was taken of the repaired audio, not of what the test
  // pass read.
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
  // ASSERT, because the next line cuts eight characters, the length of "failed: ", off the reason;
  // what is left must end standard error word for word.
  ASSERT_TRUE(reason.starts_with("failed: copy not verified: 3 suspect sectors")) << reason;
  EXPECT_TRUE(r.err.ends_with("cdclip: " + reason.substr(8) + "\n")) << r.err;
}

TEST_F(CdclipLogDrive, TocNamesTheDriveAndListsItsTracks) {
  FakeDrive drive(dir.path(), files.cue, {});
  const ProgramResult r = cdclip(drive, {"/toc"}, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("drive TUNECUT FAKE DRIVE 1.0\n3 tracks (3 audio), ")) << r.out;
  char second[128];
  // Track 2 starts where track 1 ends, at lengths[0], as this image has no pregaps; the width of
  // ten repeats the listing's column.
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
  // Number 0 stands for the disc as a whole: its texts are expected as plain "title" and
  // "performer", those of track 1 as "track 01 title".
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
  // What the disc does not give must have no line at all, not an empty one; count finds a key even
  // if its value is empty.
  for (const char* absent : {"songwriter", "track 02 ISRC", "track 02 title", "track 01 performer"})
    EXPECT_EQ(records[0].values.count(absent), 0u) << absent;

  const ProgramResult toc = cdclip(drive, {"/toc"}, {});
  ASSERT_EQ(toc.exit_code, 0) << toc.err;
  // The line breaks on both sides ask for a whole line. Without them a key could match the tail of
  // a longer one, as "title" does in "track 01 title".
  for (const auto& [key, value] : expected)
    EXPECT_NE(toc.out.find("\n" + key + ": " + value + "\n"), std::string::npos) << key << "\n"
                                                                                 << toc.out;
}

// Flags are listed even when there are none, while an absent MCN, ISRC or title gives no line;
// searching for the bare words covers the disc's and the tracks' lines together.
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

// The listing's pregap column of tracks 2 and 3, parted by "; ": of each row, what follows
// the spaces after its length's (mm:ss:ff).
std::string pregaps_line(const std::string& listing) {
  const std::size_t header = listing.find("\ntrack  type");
  if (header == std::string::npos) return "";
  std::string out;
  for (const char* row : {"\n   02  ", "\n   03  "}) {
    const std::size_t at = listing.find(row, header);
    if (at == std::string::npos) return "";
    // The row's pattern begins with the line break before it, so the search for its end starts one
    // further on; from `at` it would find that same break.
    const std::size_t end = listing.find('\n', at + 1);
    const std::string line = listing.substr(at + 1, end - at - 1);
    // The second ")" closes the length's time. Counting from the left matters, as a pregap has
    // brackets too: "(00:00:00)  80  (00:01:05)  150 (00:02:00), held 150" gives "150 (00:02:00),
    // held 150".
    const std::size_t times = line.find(')', line.find(')') + 1);
    const std::size_t cell = line.find_first_not_of(' ', times + 1);
    // A row with nothing after its length makes `cell` npos, on which substr would throw; the min
    // turns it into an empty cell.
    out += (out.empty() ? "" : "; ") + line.substr(std::min(cell, line.size()));
  }
  return out;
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
      {"no pregaps", 0, {}, "none; none"},
      {"two-second pregaps, a noisy Q that lags", 150, noisy_q,
       "150 (00:02:00), held 150; 150 (00:02:00), held 150"},
      {"a drive that gives no Q", 150, no_q, "unknown; unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir / c.name;
    std::filesystem::create_directories(folder / "rip");
    DiscImageLayout layout{lengths, {}, "disc.cue", ""};
    // 150 sectors are two seconds at 75 a second, which the listing shows as 00:02:00.
    layout.pregap_sectors = c.pregap;
    const DiscImageFiles image = write_disc_image(folder, layout);
    FakeDrive drive(folder, image.cue, {}, c.setup);
    // Like the fixture's cdclip(), but run in the case's folder, so that the relative "rip/" names
    // land there.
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
    // This holds for the drive without Q as well: that it gave nothing is kept too and is not
    // asked again.
    EXPECT_EQ(drive.counts().subchannel_reads, after_first.subchannel_reads);
    EXPECT_EQ(drive.counts().disc_queries, after_first.disc_queries);

    const ProgramResult toc = run_cdclip({"/toc"}, {});
    ASSERT_EQ(toc.exit_code, 0) << toc.err;
    EXPECT_EQ(pregaps_line(toc.out), c.pregaps) << toc.out;
    EXPECT_EQ(drive.counts().subchannel_reads, after_first.subchannel_reads);

    const std::string sheet = read_file(folder / "rip/cdclip.cue");
    // A held pregap should give one INDEX 00 in the sheet: two for tracks 2 and 3 in the second
    // case, none in the others, where nothing is held.
    std::size_t index00 = 0;
    for (std::size_t at = sheet.find("INDEX 00"); at != std::string::npos;
         at = sheet.find("INDEX 00", at + 1))
      ++index00;
    EXPECT_EQ(index00, std::string_view(c.pregaps).find("held") != std::string_view::npos ? 2u : 0u)
        << sheet;

    // The lambda puts the drive's variables in first, so the preload is taken back here and the
    // sheet is read as a plain image. The log goes to a file of its own, and no read offset is
    // given because the ripped audio was already corrected for it.
    Env from_sheet = {{"CDCLIP_DEVICE", (folder / "rip/cdclip.cue").string()},
                      {"CDCLIP_LOG", (folder / "again.log").string()},
                      {"LD_PRELOAD", std::nullopt}};
    const ProgramResult again = run_cdclip({"again.wav", "/track=2", "/wav"}, from_sheet);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    // finals counts from 0, so finals[1] is track 2's line from the drive; equal sums mean that
    // the sheet cuts the track at the same samples.
    for (const char* sum : {"CRC32 ", "AccurateRip v1 ", " v2 "})
      EXPECT_EQ(field(again.err, sum), field(finals[1], sum)) << sum;
    const auto from_drive = log_records(read_file(folder / "rip/cdclip.log")).at(0);
    const auto from_cue = log_records(read_file(folder / "again.log")).at(0);
    for (const char* key : {"tracks", "track 01", "track 02", "track 03", "lead-out",
                            "AccurateRip id", "CDDB id", "MusicBrainz disc id"})
      EXPECT_EQ(from_cue.at(key), from_drive.at(key)) << key;
    const ProgramResult sheet_toc = run_cdclip({"/toc"}, from_sheet);
    ASSERT_EQ(sheet_toc.exit_code, 0) << sheet_toc.err;
    // A sheet without INDEX 00 does not say that a pregap is unknown: it reads as "none", so the
    // drive's "unknown; unknown" is not expected back.
    if (c.setup.subchannel_q)
      EXPECT_EQ(pregaps_line(sheet_toc.out), c.pregaps) << sheet_toc.out;
    else
      EXPECT_EQ(pregaps_line(sheet_toc.out), "none; none") << sheet_toc.out;
  }
}

TEST_F(CdclipLogDrive, WithoutACacheFolderEachRunAsksTheDrive) {
  FakeDrive drive(dir.path(), files.cue, {});
  // By the XDG rules the cache folder is XDG_CACHE_HOME or else .cache under HOME, so both must
  // go.
  const Env no_cache = {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}};
  ASSERT_EQ(cdclip(drive, {"/toc"}, no_cache).exit_code, 0);
  const auto first = drive.counts();
  EXPECT_EQ(first.subchannel_reads, 2) << "one read before each track after the first";
  ASSERT_EQ(cdclip(drive, {"/toc"}, no_cache).exit_code, 0);
  EXPECT_EQ(drive.counts().subchannel_reads, 2 * first.subchannel_reads);
  EXPECT_EQ(drive.counts().disc_queries, 2 * first.disc_queries);
}

TEST_F(CdclipLogDrive, TheCueSheetOfADrivesDiscWithADataTrackGivesItBack) {
  struct Case {
    const char* name;
    DiscImageFiles (*image)(const std::filesystem::path&);
    std::vector<int> audio;
    std::map<std::string, std::string> drive_lines;  // what the drive's disc record says
  };
  // The first case's numbers hang together: track 2 ends at 1500 + 1800 = 3300, and the data
  // starts 11400 later, at 14700, which is the gap between the sessions. In the second the data
  // comes first, and the audio starts where it ends, at 300.
  const Case cases[] = {
      {"an enhanced CD: a drive of two sessions",
       write_enhanced_cd,
       {1, 2},
       {{"track 02", "audio, start 1500 (00:20:00), length 1800 (00:24:00)"},
        {"track 03", "data, start 14700 (03:16:00), length 40 (00:00:40)"},
        {"track 03 session", "2"}}},
      {"a mixed-mode CD",
       write_mixed_mode_cd,
       {2, 3},
       {{"track 01", "data, start 0 (00:00:00), length 300 (00:04:00)"},
        {"track 02", "audio, start 300 (00:04:00), length 1500 (00:20:00)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir here;
    const DiscImageFiles image = c.image(here.path());
    FakeDrive drive(here.path(), image.cue, {});
    std::filesystem::create_directories(here / "rip");
    std::map<int, std::string> finals;
    for (const int k : c.audio) {
      const std::string n = std::to_string(k);
      auto run = tunecut::testing::built_program(
          "cdclip", {"rip/TRACK00" + n + ".wav", "/track=" + n}, here.path());
      run.env = drive.env();
      run.env["CDCLIP_LOG"] = "";
      run.env["CDCLIP_CUE"] = "1";
      run.env["CDCLIP_READ_OFFSET"] = "+6";
      const ProgramResult r = run_program(run);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      // A sheet that cannot be written is a warning and not a failed run, so the exit code alone
      // would not show it.
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
      finals[k] = r.err;
    }
    const auto from_drive = log_records(here.read("rip/cdclip.log")).at(0);
    for (const auto& [key, value] : c.drive_lines) EXPECT_EQ(from_drive.at(key), value) << key;
    for (const int k : c.audio) {
      const std::string n = std::to_string(k);
      auto run = tunecut::testing::built_program("cdclip", {"again" + n + ".wav", "/track=" + n},
                                                 here.path());
      // Assigned whole, without drive.env(), so this run is given nothing of the fake drive.
      run.env = {{"CDCLIP_DEVICE", (here / "rip/cdclip.cue").string()},
                 {"CDCLIP_LOG", (here / "again.log").string()}};
      const ProgramResult again = run_program(run);
      ASSERT_EQ(again.exit_code, 0) << again.err;
      for (const char* sum : {"CRC32 ", "AccurateRip v1 ", " v2 "})
        EXPECT_EQ(field(again.err, sum), field(finals[k], sum)) << k << sum;
    }
    // The same tracks, pregaps, sessions, lead-out and ids: all but the source, the offset
    // and the flags that a drive gives of every audio track.
    const auto disc_lines = [](std::map<std::string, std::string> values) {
      // Flags are dropped first, since "track 01 flags" would otherwise pass the test for "track";
      // that prefix also keeps "tracks" and "track 03 session".
      std::erase_if(values, [](const auto& line) {
        const std::string& key = line.first;
        return key.ends_with(" flags") ||
               !(key.starts_with("track") || key == "lead-out" || key == "AccurateRip id" ||
                 key == "CDDB id" || key.starts_with("MusicBrainz"));
      });
      return values;
    };
    // Whole maps are compared, so a line that one side has and the other lacks fails as well.
    EXPECT_EQ(disc_lines(log_records(here.read("again.log")).at(0).values),
              disc_lines(from_drive.values));
  }
}

TEST_F(CdclipLogDrive, ADriveOfOneSessionLeavesTheDataAfterTheAudioWithoutASheet) {
  // The enhanced CD's sheet without its REM SESSION: the drive says the disc has one
  // session, so its audio runs on to the data track, which no sheet can give back there.
  const DiscImageFiles image = write_enhanced_cd(dir.path());
  std::string sheet = dir.read(image.cue.filename().string());
  // 15 is the length of the line with its break. Were the line not there, find would give npos and
  // erase would throw, so the test cannot go on with an unchanged sheet.
  sheet.erase(sheet.find("REM SESSION 02\n"), 15);
  dir.write(image.cue.filename().string(), sheet);
  FakeDrive drive(dir.path(), image.cue, {});
  const ProgramResult r =
      cdclip(drive, {"TRACK001.wav", "/track=1"},
             {{"CDCLIP_CUE", "1"}, {"CDCLIP_LOG", "0"}, {"CDCLIP_READ_OFFSET", "+6"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With one session, track 2 reaches up to the data at 14700, so the gap the program measures is
  // 0, where the enhanced CD of the test above had 11400.
  EXPECT_TRUE(
      r.err.starts_with("cdclip: warning: cue sheet not written: ./cdclip.cue: data "
                        "track 3 starts 0 sectors after the audio ends, fewer than the "
                        "11400 before the second session that it would open\n"))
      << r.err;
  EXPECT_FALSE(dir.exists("cdclip.cue"));
}

}  // namespace
}  // namespace tunecut::cdclip
