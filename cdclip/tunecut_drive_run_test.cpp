// A whole `tunecut 4 1-5` run from the fake drive through the real tunecut, batchsh and
// cdclip: a drive with a read offset, sectors that read right only when read again, one that
// never reads, a database on 127.0.0.1 that knows most of the disc, and a disc that names
// itself (MCN, ISRC, flags, CD-TEXT). Its cdclip.log read back by the script of cdclip(1)
// into every track's sums, verdict and outcome, checked by /checklog; its cdclip.cue, once
// the failed track is copied again, read back as an image by a second whole run. Needs root
// (mknod); skipped otherwise.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/log_records.h"
#include "testing/log_script.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::DiscText;
using tunecut::testing::DriveFaults;
using tunecut::testing::FakeDrive;
using tunecut::testing::FakeDriveSetup;
using tunecut::testing::log_records;
using tunecut::testing::log_tracks_by_script;
using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::SectorFaultKind;
using tunecut::testing::TempDir;
using Env = std::map<std::string, std::optional<std::string>>;
using Row = std::vector<std::string>;

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The lines of standard error (cdclip's, through tunecut) that begin with `start`.
std::vector<std::string> lines_starting(const std::string& err, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(start)) lines.push_back(line);
  return lines;
}

class TunecutDriveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = FakeDrive::unavailable_reason())
      GTEST_SKIP() << "no fake CD drive: " << *why;
    files = write_disc_image(dir.path(), layout);
    fs::create_directories(dir / "rip");
    fs::create_directories(dir / "again");
    // The database knows every track's v2 sum but track 4's, for which it holds another.
    const DiscToc toc = generated_disc_toc(layout);
    std::vector<Sums> known = sums;
    known[3].accuraterip_v2 = ~known[3].accuraterip_v2;
    const AccurateRipId id = accuraterip_id(toc);
    server.put(database_url("/db", id),
               {200, database_file(id, {pressing(toc, known, SumVersion::v2, 5)})});
    faults.read_offset = 48;
    faults.sectors = {{SectorFaultKind::wrong_first_reads, start(1) + 100, 6, 2},
                      {SectorFaultKind::unreadable, start(3) + 50, 1, 0}};
    setup.overread_lead_out = true;  // the offset's last samples of track 5 lie there
    text.mcn = "0724384260910";
    text.isrcs = {{1, "GBAYE6800011"}, {4, "USRC17607839"}};
    text.copy_permitted = {{2, true}};
    text.titles = {{0, "An Album"}, {1, "First"}, {5, "The Last One"}};
    text.performers = {{0, "The Band"}};
  }
  std::int32_t start(int track) const {
    std::int32_t sector = 0;
    for (int k = 1; k < track; ++k) sector += layout.track_sectors[std::size_t(k - 1)];
    return sector;
  }
  // tunecut in `folder` of `dir`, reading what `source` names: the drive or an image.
  ProgramResult tunecut(const std::string& folder, const std::string& tracks, const Env& source) {
    ProgramRun run = tunecut::testing::built_program("tunecut", {"4", tracks}, dir / folder);
    run.env = source;
    const Env common = {{"COMSPEC", std::nullopt},
                        {"NO87", std::nullopt},
                        {"PATH", tunecut::testing::bin_dir().string() + ":/usr/bin:/bin"},
                        {"CDCLIP_LOG", ""},
                        {"CDCLIP_CUE", "1"},
                        {"CDCLIP_ACCURATERIP_URL", server.url() + "/db"},
                        {"XDG_CACHE_HOME", (dir / "cache").string()},
                        {"no_proxy", "127.0.0.1"}};
    for (const auto& [k, v] : common) run.env[k] = v;
    return run_program(run);
  }
  ProgramResult tunecut_on_drive(const std::string& tracks, const DriveFaults& drive_faults) {
    const FakeDrive drive(dir.path(), files.cue, drive_faults, setup, text);
    Env env = drive.env();
    env["CDCLIP_READ_OFFSET"] = "+48";
    env["CDCLIP_OVERREAD"] = "1";
    return tunecut("rip", tracks, env);
  }
  std::string audio(int track) const {
    const auto bytes = track_audio(track, layout.track_sectors[std::size_t(track - 1)]);
    return std::string(bytes.begin(), bytes.end());
  }
  // The CRC-32 of the track's audio as zlib computes it.
  std::string crc_of_audio(int track) const {
    const std::string bytes = audio(track);
    return hex(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
  }

  const DiscImageLayout layout{track_lengths(5, 3), {}, "disc.cue", ""};
  const std::vector<Sums> sums = generated_disc_sums(layout);
  TempDir dir;
  DiscImageFiles files;
  LoopbackHttpServer server;
  DriveFaults faults;
  FakeDriveSetup setup;
  DiscText text;
};

TEST_F(TunecutDriveRun, TheLogReadsBackIntoEveryTracksSumsAndVerdictAndTheCueSheetGivesTheDisc) {
  const ProgramResult run = tunecut_on_drive("1-5", faults);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.read("rip/tunecut.log"),
            "Reading Track 001\r\nReading Track 002\r\nReading Track 003\r\n"
            "Error on command CDCLIP TRACK003.wav /track=003 /wav /speed=4\r\n"
            "Reading Track 004\r\nReading Track 005\r\n");
  const std::vector<std::string> failures = lines_starting(run.err, "cdclip: ");
  ASSERT_EQ(failures.size(), 1u) << run.err;
  const std::string reason = failures[0].substr(std::string("cdclip: ").size());
  EXPECT_TRUE(reason.starts_with("copy not verified: ")) << reason;

  // Track 1 was read wrong by the first pass, so the database did not vouch for it: the test
  // pass read it wrong again, and its sectors were re-read until two reads agreed. The
  // screen says so, and the log keeps the test pass's CRC.
  const std::vector<std::string> first = lines_starting(run.err, "Track 01: ");
  ASSERT_EQ(first.size(), 1u) << run.err;
  const std::size_t test_crc_at = first[0].find(", test CRC32 ");
  ASSERT_NE(test_crc_at, std::string::npos) << first[0];
  const std::string test_crc = first[0].substr(test_crc_at + 13, 8);
  EXPECT_NE(test_crc, crc_of_audio(1));
  EXPECT_NE(first[0].find(", test CRC32 " + test_crc + ", 6 sectors re-read, "), std::string::npos)
      << first[0];

  // Each track as the script prints it: a copy holds the disc's own audio and sums.
  auto copied = [&](int track, const std::string& test, const std::string& verdict) {
    const Sums& s = sums[std::size_t(track - 1)];
    return Row{std::to_string(track),
               crc_of_audio(track),
               test,
               hex(s.accuraterip_v1),
               hex(s.accuraterip_v2),
               verdict,
               "verified"};
  };
  const std::string known = "AccurateRip: confidence 5", unknown = "AccurateRip: no match";
  std::vector<Row> expected = {
      copied(1, test_crc, known),
      copied(2, "-", known),  // vouched for by the database after one pass
      {"3", "-", "-", "-", "-", "-", "failed: " + reason},
      copied(4, crc_of_audio(4), unknown),  // two passes that agree
      copied(5, "-", known),
  };
  EXPECT_EQ(log_tracks_by_script(dir / "rip"), expected);

  // Copied again once the drive reads it: one more track record under the same disc record.
  // Then every WAV holds the disc's audio, and the cue sheet names them all.
  DriveFaults mended = faults;
  mended.sectors.clear();
  const ProgramResult again = tunecut_on_drive("3", mended);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  expected.push_back(copied(3, "-", known));
  EXPECT_EQ(log_tracks_by_script(dir / "rip"), expected);
  const std::string log = dir.read("rip/cdclip.log");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)  // a record's head, or '  key: value'
    EXPECT_TRUE(line == "disc:" || line == "track:" ||
                (line.starts_with("  ") && line.find(": ") > 2 && line.find(": ") != line.npos))
        << line;
  const auto records = log_records(log);
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const auto& record) { return record.kind == "disc"; }),
            1);
  for (int k = 1; k <= 5; ++k)
    EXPECT_TRUE(dir.read("rip/TRACK00" + std::to_string(k) + ".wav").substr(44) == audio(k))
        << "track " << k;

  // /checklog holds the log, and finds one byte of a sum edited.
  ProgramRun check =
      tunecut::testing::built_program("cdclip", {"/checklog", "cdclip.log"}, dir / "rip");
  const ProgramResult intact = run_program(check);
  EXPECT_EQ(intact.exit_code, 0) << intact.err;
  EXPECT_EQ(intact.out, "cdclip.log: 7 records, none changed since written\n");
  std::string edited = log;
  const std::size_t key = edited.find("  AccurateRip v2: " + expected[3][4]);
  ASSERT_NE(key, std::string::npos);
  const std::size_t sum = key + 18;
  edited[sum] = edited[sum] == '0' ? '1' : '0';
  const auto line =
      std::count(edited.begin(), edited.begin() + edited.find("  sha256: ", sum), '\n') + 1;
  dir.write("rip/edited.log", edited);
  check.argv.back() = "edited.log";
  const ProgramResult broken = run_program(check);
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.err, "cdclip: edited.log: the record sealed at line " + std::to_string(line) +
                            " was changed after it was written, or a record before it was\n");

  // The cue sheet read back as an image by a whole run: the same sums, and the same ids (the
  // database knows the disc by its id), tracks and what the disc says of itself.
  const ProgramResult image =
      tunecut("again", "1-5",
              {{"CDCLIP_DEVICE", (dir / "rip/cdclip.cue").string()}, {"CDCLIP_ACCURATERIP", "1"}});
  ASSERT_EQ(image.exit_code, 0) << image.err;
  std::vector<Row> from_sheet;
  for (int k = 1; k <= 5; ++k) from_sheet.push_back(copied(k, "-", k == 4 ? unknown : known));
  EXPECT_EQ(log_tracks_by_script(dir / "again"), from_sheet);
  auto disc = [](const std::string& log_text) {
    auto values = log_records(log_text).at(0).values;
    for (const char* source :
         {"date", "cdclip", "drive", "image", "read offset", "read offset source", "sha256"})
      values.erase(source);
    // A drive gives every track's flags, a sheet those it has.
    std::erase_if(values, [](const auto& entry) {
      return entry.first.ends_with(" flags") && entry.second == "none";
    });
    return values;
  };
  EXPECT_EQ(disc(dir.read("again/cdclip.log")), disc(log));
  // And the sheet of the copies of the sheet is the sheet.
  EXPECT_EQ(dir.read("again/cdclip.cue"), dir.read("rip/cdclip.cue"));
}

}  // namespace
}  // namespace tunecut::cdclip
