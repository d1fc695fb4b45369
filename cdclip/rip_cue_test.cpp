// cdclip.cue from copies of disc images: its text, and the disc it gives back read as an
// image, track for track the same as the one it came from, data tracks included; one that
// cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "testing/cdclip/data_track_discs.h"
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
using tunecut::testing::read_file;
using tunecut::testing::TempDir;

ProgramResult cdclip(const TempDir& dir, const fs::path& device,
                     const std::vector<std::string>& args, const std::string& log = "0") {
  ProgramRun run = tunecut::testing::built_program("cdclip", args, dir.path());
  run.env = {{"CDCLIP_DEVICE", device.string()}, {"CDCLIP_LOG", log}, {"CDCLIP_CUE", "1"}};
  return run_program(run);
}

// The final line of a copy from its sectors to its verdict: no file name, no speed.
std::string sums_of(const ProgramResult& copy) {
  const std::size_t line = copy.err.rfind("Track ");
  const std::size_t sectors = copy.err.find(", ", line);
  const std::size_t speed = copy.err.rfind(", ");
  return sectors == std::string::npos ? copy.err : copy.err.substr(sectors, speed - sectors);
}

// Copies `tracks` of `image` to rip/TRACK00n.wav (logged in rip.log), then the same tracks
// of the copies' sheet, rip/cdclip.cue, to the names `again_name` gives in again/ (logged
// in again.log): each copy from the sheet has the sums of the copy from the image.
void copy_and_copy_back(const TempDir& dir, const fs::path& image, const std::vector<int>& tracks,
                        const std::vector<std::string>& switches,
                        const std::function<std::string(int)>& again_name) {
  fs::create_directories(dir / "rip");
  fs::create_directories(dir / "again");
  const auto copy = [&](const fs::path& device, const std::string& wav, int k, const char* log) {
    std::vector<std::string> args = {wav, "/track=" + std::to_string(k)};
    args.insert(args.end(), switches.begin(), switches.end());
    return cdclip(dir, device, args, (dir / log).string());
  };
  std::vector<std::string> sums;
  for (const int k : tracks) {
    const ProgramResult first =
        copy(image, "rip/TRACK00" + std::to_string(k) + ".wav", k, "rip.log");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    sums.push_back(sums_of(first));
  }
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const ProgramResult again =
        copy(dir / "rip/cdclip.cue", "again/" + again_name(tracks[i]), tracks[i], "again.log");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(sums_of(again), sums[i]) << tracks[i];
  }
}

// The disc record's lines but those that name the source or the time.
std::map<std::string, std::string> disc_lines(const std::string& log) {
  auto values = log_records(log).at(0).values;
  for (const char* key : {"date", "image", "sha256"}) values.erase(key);
  return values;
}

const std::vector<std::int32_t> lengths = {90, 110, 70};

// A sheet with pregaps in the files, silence in none, CD-TEXT, ISRC, flags and remarks.
fs::path cue_image(const TempDir& dir) {
  DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  layout.pregap_sectors = 20;
  fs::create_directories(dir / "image");
  const DiscImageFiles files = write_disc_image(dir.path() / "image", layout);
  std::string sheet = read_file(files.cue);
  const auto after = [&](const std::string& line, const std::string& lines) {
    sheet.insert(sheet.find(line) + line.size(), lines);
  };
  after("TRACK 01 AUDIO\n",
        "    TITLE \"One\"\n    PERFORMER \"Guest\"\n    ISRC GBAFL0700213\n"
        "    FLAGS DCP\n    PREGAP 00:00:30\n");
  after("TRACK 02 AUDIO\n", "    TITLE \"Two\"\n    FLAGS PRE DCP\n");
  after("TRACK 03 AUDIO\n", "    PREGAP 00:01:00\n    POSTGAP 00:00:10\n");
  sheet =
      "REM GENRE Rock\nREM DATE 1999\nCATALOG 0652637280326\nTITLE \"An Album\"\n"
      "PERFORMER \"The Band\"\n" +
      sheet;
  dir.write("image/disc.cue", sheet);
  return files.cue;
}

// A TOC file over a raw file: track 2's pregap held in its own data (START), track 3's
// silence (PREGAP), CD-TEXT and a catalog number.
fs::path toc_image(const TempDir& dir) {
  const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  fs::create_directories(dir / "image");
  const DiscImageFiles files = write_disc_image(dir.path() / "image", layout);
  const std::string bin = "\"" + files.bin.filename().string() + "\" SWAP ";
  dir.write("image/disc.toc",
            "CD_DA\nCATALOG \"0652637280326\"\n"
            "CD_TEXT { LANGUAGE_MAP { 0: 9 } LANGUAGE 0 { TITLE \"Toc Album\" } }\n"
            "TRACK AUDIO\nISRC \"GBAFL0700213\"\nFILE " +
                bin +
                "0 00:01:05\n"
                "TRACK AUDIO\nCOPY\nCD_TEXT { LANGUAGE 0 { TITLE \"Two\" PERFORMER \"P\" } }\n"
                "FILE " +
                bin +
                "00:01:05 00:01:50\nSTART 00:00:25\n"
                "TRACK AUDIO\nPRE_EMPHASIS\nPREGAP 00:00:40\nFILE " +
                bin + "00:02:50 00:00:70\n");
  return dir.path() / "image/disc.toc";
}

TEST(RipCue, ACopiedDiscReadBackFromItsCueSheetIsTheSameDisc) {
  struct Case {
    const char* name;
    std::function<fs::path(const TempDir&)> image;
  };
  for (const Case& c : {Case{"cue sheet", cue_image}, Case{"TOC file", toc_image}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path image = c.image(dir);
    ASSERT_NO_FATAL_FAILURE(copy_and_copy_back(dir, image, {1, 2, 3}, {"/wav"},
                                               [](int k) { return std::to_string(k) + ".wav"; }));
    const fs::path sheet = dir / "rip/cdclip.cue";
    // The same TOC, ids and metadata in the log and in the listing.
    EXPECT_EQ(disc_lines(dir.read("again.log")), disc_lines(dir.read("rip.log")));
    const auto listing = [&](const fs::path& device) {
      const std::string out = cdclip(dir, device, {"/toc"}).out;
      return out.substr(out.find('\n'));
    };
    EXPECT_EQ(listing(sheet), listing(image));
    // The copies' own sheet, read back, is the same sheet over their names.
    std::string renamed = dir.read("rip/cdclip.cue");
    for (int k = 1; k <= 3; ++k) {
      const std::string from = "TRACK00" + std::to_string(k) + ".wav";
      renamed.replace(renamed.find(from), from.size(), std::to_string(k) + ".wav");
    }
    EXPECT_EQ(dir.read("again/cdclip.cue"), renamed);
  }
}

TEST(RipCue, PregapsLieAtTheEndOfTheCopyBeforeAndSilenceIsInNoFile) {
  TempDir dir;
  const fs::path image = cue_image(dir);
  fs::create_directories(dir / "rip");
  // One copy writes the sheet of the whole disc.
  const ProgramResult copy = cdclip(dir, image, {"rip/TRACK002.wav", "/track=2", "/wav"}, "");
  ASSERT_EQ(copy.exit_code, 0) << copy.err;
  const std::string sheet = dir.read("rip/cdclip.cue");
  const std::string cddb = log_records(dir.read("rip/cdclip.log")).at(0).at("CDDB id");
  EXPECT_EQ(sheet,
            "REM DISCID " + cddb +
                "\nREM GENRE Rock\nREM DATE 1999\nCATALOG 0652637280326\n"
                "TITLE \"An Album\"\nPERFORMER \"The Band\"\n"
                "FILE \"TRACK001.wav\" WAVE\n"
                "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"Guest\"\n"
                "    ISRC GBAFL0700213\n    FLAGS DCP\n    PREGAP 00:00:30\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    FLAGS PRE DCP\n    INDEX 00 00:00:70\n"
                "FILE \"TRACK002.wav\" WAVE\n    INDEX 01 00:00:00\n"
                "  TRACK 03 AUDIO\n    PREGAP 00:01:00\n    INDEX 00 00:01:15\n"
                "FILE \"TRACK003.wav\" WAVE\n    INDEX 01 00:00:00\n    POSTGAP 00:00:10\n");
  // The log's disc record gives the image's metadata.
  const auto disc = log_records(dir.read("rip/cdclip.log")).at(0);
  EXPECT_EQ(disc.at("MCN"), "0652637280326");
  EXPECT_EQ(disc.at("title"), "An Album");
  EXPECT_EQ(disc.at("REM GENRE"), "Rock");
  EXPECT_EQ(disc.at("track 01 ISRC"), "GBAFL0700213");
  EXPECT_EQ(disc.at("track 01 performer"), "Guest");
  EXPECT_EQ(disc.at("track 02 flags"), "pre-emphasis, copy permitted");
  EXPECT_EQ(disc.at("track 03 flags"), "(no track 03 flags)");
}

TEST(RipCue, ASheetThatCannotBeWrittenIsAWarningAndTheCopyStands) {
  struct Case {
    const char* name;
    std::vector<int> data_tracks;
    bool sheet_is_a_folder;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"a folder in its place", {}, true, "rip/cdclip.cue: Is a directory"},
      // A data track opens the sheet at the start of the disc; no line holds silence before it.
      {"silence before a data track 1",
       {1},
       false,
       "rip/cdclip.cue: data track 1 starts 10 sectors after the start of the disc, which no "
       "line of the sheet can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const DiscImageFiles files =
        write_disc_image(dir.path(), {lengths, c.data_tracks, "disc.cue", ""});
    if (!c.data_tracks.empty()) {
      std::string sheet = read_file(files.cue);
      const std::string data = "TRACK 01 MODE1/2352\n";
      sheet.insert(sheet.find(data) + data.size(), "    PREGAP 00:00:10\n");
      dir.write("disc.cue", sheet);
    }
    fs::create_directories(dir / "rip");
    if (c.sheet_is_a_folder) fs::create_directories(dir / "rip/cdclip.cue");
    const ProgramResult copy = cdclip(dir, files.cue, {"rip/TRACK002.wav", "/track=2", "/wav"});
    EXPECT_EQ(copy.exit_code, 0) << copy.err;
    EXPECT_TRUE(copy.err.starts_with("cdclip: warning: cue sheet not written: " + c.warning +
                                     "\nTrack 02: "))
        << copy.err;
    EXPECT_TRUE(dir.exists("rip/TRACK002.wav"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "rip"))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (c.sheet_is_a_folder ? std::vector<std::string>{"TRACK002.wav", "cdclip.cue"}
                                         : std::vector<std::string>{"TRACK002.wav"}));
  }
}

TEST(RipCue, ADiscWithDataTracksReadBackFromItsCueSheetIsTheSameDisc) {
  struct Case {
    const char* name;
    std::function<fs::path(const TempDir&)> image;
    std::vector<int> audio;
    int data;
    std::string data_lines;  // what the sheet says of the data track
    // Disc record lines that differ when read back, with their value from the sheet (empty:
    // none).
    std::map<std::string, std::string> changed;
  };
  const Case cases[] = {
      {"an enhanced CD's cue sheet",
       [](const TempDir& dir) { return write_enhanced_cd(dir.path()).cue; },
       {1, 2},
       3,
       "    INDEX 01 00:00:00\nREM SESSION 02\nREM DATA TRACK 03 00:00:40\n",
       {}},
      {"an enhanced CD's TOC file",
       [](const TempDir& dir) { return write_enhanced_cd_toc(write_enhanced_cd(dir.path())); },
       {1, 2},
       3,
       "    INDEX 01 00:00:00\nREM SESSION 02\nREM DATA TRACK 03 00:00:40\n",
       // A TOC file gives the flags of every track, none among them; a sheet only FLAGS set.
       {{"track 01 flags", ""}, {"track 02 flags", ""}, {"track 03 flags", ""}}},
      // Track 2's pregap lies in the data track, which no file holds: silence in the sheet.
      {"a mixed-mode CD's cue sheet",
       [](const TempDir& dir) { return write_mixed_mode_cd(dir.path()).cue; },
       {2, 3},
       1,
       "\nREM DATA TRACK 01 00:03:55\nFILE \"TRACK002.wav\" WAVE\n  TRACK 02 AUDIO\n"
       "    PREGAP 00:00:20\n",
       {{"track 02 pregap", "20 (00:00:20), silent 20"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(copy_and_copy_back(dir, c.image(dir), c.audio, {}, [](int k) {
      return "TRACK00" + std::to_string(k) + ".wav";
    }));
    const std::string sheet = dir.read("rip/cdclip.cue");
    EXPECT_NE(sheet.find(c.data_lines), std::string::npos) << sheet;
    // The data track is where it was, and is no audio to copy.
    const std::string data = std::to_string(c.data);
    const ProgramResult refused =
        cdclip(dir, dir / "rip/cdclip.cue", {"again/data.wav", "/track=" + data});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "cdclip: track " + data + " is a data track\n");
    EXPECT_FALSE(dir.exists("again/data.wav"));
    // The same TOC, sessions and ids; the sheet of the copies read back is the same sheet.
    auto expected = disc_lines(dir.read("rip.log"));
    for (const auto& [key, value] : c.changed)
      if (value.empty())
        expected.erase(key);
      else
        expected[key] = value;
    EXPECT_EQ(disc_lines(dir.read("again.log")), expected);
    EXPECT_EQ(dir.read("again/cdclip.cue"), sheet);
  }
}

}  // namespace
}  // namespace tunecut::cdclip
