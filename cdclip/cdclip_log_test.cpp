// cdclip.log from copies of a disc image, read back as a script would, its check with
// /checklog, a log that cannot be written, and the disc listing of /toc.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/log_records.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::log_records;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::TempDir;

// Copies tracks of a generated three-track image by running the built program and compares the log
// it leaves with sums and ids worked out in the test process from this same layout. cdclip() runs
// in the test's temporary folder with the image as its device, and copy() adds the arguments for
// one track under rip/, where the log is then looked for. The log of such a run is also changed by
// one digit to see /checklog refuse it, and /toc must print the layout without leaving a file.
const DiscImageLayout layout{{80, 95, 77}, {}, "disc.cue", ""};

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

class CdclipLog : public ::testing::Test {
 protected:
  void SetUp() override {
    files = write_disc_image(dir.path(), layout);
    fs::create_directories(dir / "rip");
  }
  ProgramResult cdclip(const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env = {}) {
    ProgramRun run = tunecut::testing::built_program("cdclip", args, dir.path());
    run.env = {{"CDCLIP_DEVICE", files.cue.string()}, {"CDCLIP_LOG", ""}};
    for (const auto& [k, v] : env) run.env[k] = v;
    return run_program(run);
  }
  // The name has two fixed zeros, so this serves tracks of one digit; copy(7) asks for a track
  // that the disc does not have.
  ProgramResult copy(int track, const std::map<std::string, std::optional<std::string>>& env = {}) {
    return cdclip(
        {"rip/TRACK00" + std::to_string(track) + ".wav", "/track=" + std::to_string(track), "/wav"},
        env);
  }
  TempDir dir;
  DiscImageFiles files;
};

TEST_F(CdclipLog, ARunOfCopiesLeavesOneDiscRecordAndEachTracksSumsBesideTheWavs) {
  // Worked out from the layout in this process, not taken from the program's output.
  const std::vector<Sums> sums = generated_disc_sums(layout);
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(copy(k).exit_code, 0);
  const ProgramResult missing = copy(7);
  ASSERT_EQ(missing.exit_code, 1);

  const auto records = log_records(dir.read("rip/cdclip.log"));
  // Four runs leave one disc record, three copies and one failure: a failed copy is logged too,
  // while the later runs do not repeat the disc's record.
  ASSERT_EQ(records.size(), 5u);
  const auto& disc = records[0];
  EXPECT_EQ(disc.kind, "disc");
  EXPECT_EQ(disc.at("image"), fs::canonical(files.cue).string());
  EXPECT_EQ(disc.at("read offset source"), "none");
  EXPECT_EQ(disc.at("tracks"), "3");
  // At 75 sectors a second, 80 are 1 second and 5 sectors, and 95 are 1 second and 20.
  EXPECT_EQ(disc.at("track 02"), "audio, start 80 (00:01:05), length 95 (00:01:20)");
  const AccurateRipId id = accuraterip_id(generated_disc_toc(layout));
  char cddb[16];
  std::snprintf(cddb, sizeof cddb, "%08x", static_cast<unsigned>(id.cddb));
  EXPECT_EQ(disc.at("CDDB id"), cddb);
  // A SHA-1 of 20 bytes in base 64 takes 28 characters; just the length is checked here.
  EXPECT_EQ(disc.at("MusicBrainz disc id").size(), 28u);
  for (int k = 1; k <= 3; ++k) {
    // Record k is track k because the disc's stands at 0, while the sums count from 0, hence the k
    // - 1.
    const auto& track = records[static_cast<std::size_t>(k)];
    const Sums& s = sums[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(track.kind, "track");
    EXPECT_EQ(track.at("number"), std::to_string(k));
    EXPECT_EQ(track.at("file"), "rip/TRACK00" + std::to_string(k) + ".wav");
    EXPECT_EQ(track.at("sectors"), std::to_string(layout.track_sectors[std::size_t(k - 1)]));
    EXPECT_EQ(track.at("read"), "image");
    EXPECT_EQ(track.at("CRC32"), hex(s.crc32));
    EXPECT_EQ(track.at("AccurateRip v1"), hex(s.accuraterip_v1));
    EXPECT_EQ(track.at("AccurateRip v2"), hex(s.accuraterip_v2));
    EXPECT_EQ(track.at("outcome"), "verified");
  }
  // A failure is logged with the reason the screen gave.
  EXPECT_EQ("cdclip: " + records[4].at("outcome").substr(std::string("failed: ").size()) + "\n",
            missing.err);
  EXPECT_EQ(records[4].at("number"), "7");

  const ProgramResult intact = cdclip({"/checklog", "rip/cdclip.log"});
  EXPECT_EQ(intact.exit_code, 0) << intact.err;
  EXPECT_EQ(intact.out, "rip/cdclip.log: 5 records, none changed since written\n");
}

TEST_F(CdclipLog, CheckLogFailsOnALogEditedSinceAndOnOneItCannotRead) {
  ASSERT_EQ(copy(2).exit_code, 0);
  std::string log = dir.read("rip/cdclip.log");
  // Moves past the nine characters of the label to the first digit. The next step swaps it for
  // another hex digit, so the log keeps its length and form and differs just in what was sealed.
  const std::size_t crc = log.find("  CRC32: ") + 9;
  log[crc] = log[crc] == '0' ? '1' : '0';
  dir.write("rip/edited.log", log);
  const ProgramResult edited = cdclip({"/checklog", "rip/edited.log"});
  EXPECT_EQ(edited.exit_code, 1);
  EXPECT_EQ(edited.out, "");
  // The line named is that of the seal that no longer fits, not of the digit that was changed.
  EXPECT_EQ(edited.err,
            "cdclip: rip/edited.log: the record sealed at line 36 was changed after it was "
            "written, or a record before it was\n");
  const ProgramResult missing = cdclip({"/checklog", "rip/none.log"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "cdclip: rip/none.log: No such file or directory\n");
}

TEST_F(CdclipLog, ALogThatCannotBeWrittenIsAWarningAndTheCopyStands) {
  const ProgramResult unwritable = copy(1, {{"CDCLIP_LOG", (dir / "no/such/folder.log").string()}});
  EXPECT_EQ(unwritable.exit_code, 0) << unwritable.err;
  // The warning comes first and the track's usual line follows it in the same stream.
  EXPECT_TRUE(unwritable.err.starts_with(
      "cdclip: warning: log not written: " + (dir / "no/such/folder.log").string() +
      ": No such file or directory\nTrack 01: "))
      << unwritable.err;
  EXPECT_TRUE(dir.exists("rip/TRACK001.wav"));

  const ProgramResult elsewhere = copy(2, {{"CDCLIP_LOG", (dir / "mine.log").string()}});
  EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
  EXPECT_EQ(log_records(dir.read("mine.log")).size(), 2u);
  const ProgramResult none = copy(3, {{"CDCLIP_LOG", "0"}});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  // Covers the three runs above: a log sent to a missing folder or to another file, or switched
  // off with 0, must not fall back to the one beside the WAVs.
  EXPECT_FALSE(dir.exists("rip/cdclip.log"));
}

TEST_F(CdclipLog, TocListsTheDiscsTracksAndIdsAndWritesNothing) {
  const ProgramResult toc = cdclip({"/toc"});
  ASSERT_EQ(toc.exit_code, 0) << toc.err;
  EXPECT_EQ(toc.err, "");
  const AccurateRipId id = accuraterip_id(generated_disc_toc(layout));
  char ids[64];
  std::snprintf(ids, sizeof ids, "AccurateRip id: 003-%08x-%08x-%08x\n",
                static_cast<unsigned>(id.id1), static_cast<unsigned>(id.id2),
                static_cast<unsigned>(id.cddb));
  // The numbers follow from the layout: track 3 starts at 80 + 95 = 175, and the lead-out is at
  // 175 + 77 = 252, which is 3 seconds and 27 sectors.
  const std::string head = "image " + files.cue.string() +
                           "\n"
                           "3 tracks (3 audio), 252 sectors (00:03:27)\n"
                           "track  type       start  (mm:ss:ff)     length  (mm:ss:ff)  pregap\n"
                           "   01  audio           0  (00:00:00)         80  (00:01:05)  none\n"
                           "   02  audio          80  (00:01:05)         95  (00:01:20)  none\n"
                           "   03  audio         175  (00:02:25)         77  (00:01:02)  none\n"
                           "lead-out           252  (00:03:27)\n"
                           "hidden track one: none\n" +
                           std::string(ids);
  // Compared as text of the same length, so that a mismatch prints both; the MusicBrainz lines
  // after it are searched for apart.
  EXPECT_EQ(toc.out.substr(0, head.size()), head);
  EXPECT_NE(toc.out.find("\nMusicBrainz disc id: "), std::string::npos) << toc.out;
  EXPECT_NE(toc.out.find("\nMusicBrainz lookup: https://musicbrainz.org/cdtoc/attach?id="),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "rip"));

  const ProgramResult no_disc = cdclip({"/toc"}, {{"CDCLIP_DEVICE", (dir / "none.cue").string()}});
  EXPECT_EQ(no_disc.exit_code, 1);
  EXPECT_TRUE(no_disc.err.starts_with("cdclip: ")) << no_disc.err;
  EXPECT_EQ(no_disc.out, "");
}

}  // namespace
}  // namespace tunecut::cdclip
