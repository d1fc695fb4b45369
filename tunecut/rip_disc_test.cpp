// The whole job on a disc image: tunecut, the bundled batchsh and cdclip, a CUE/BIN image
// made by make_disc_image. The WAV data must be the image's track bytes, bit for bit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "testing/log_records.h"
#include "testing/log_script.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// One raw audio sector: 588 stereo samples of 4 bytes each.
constexpr size_t sector_bytes = 2352;
// The plain PCM header: 12 bytes of RIFF, 24 of format chunk and 8 of data chunk head.
constexpr size_t wav_header_bytes = 44;

struct TrackExtent {
  size_t start_sector;
  size_t sectors;
};

// Builds a fresh four-track image for each test and keeps its bytes and track extents, so the
// copied files can be compared with the source. No recorder stands in here: the script and the
// extractor really run.
class RipDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    ProgramRun make;
    make.argv = {testing::program_path("make_disc_image").string(),
                 "--tracks",
                 "4",
                 "--seconds",
                 "3",
                 (dir_ / "disc.cue").string()};
    ProgramResult made = testing::run_program(make);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-made
    // image.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // "track 1: start 0, sectors 146"
    std::istringstream lines(made.out);
    for (std::string line; std::getline(lines, line);) {
      int track = 0;
      size_t start = 0, sectors = 0;
      // make_disc_image's own small numbers; a line that does not match fails the count below.
      // NOLINTNEXTLINE(cert-err34-c)
      if (std::sscanf(line.c_str(), "track %d: start %zu, sectors %zu", &track, &start, &sectors) ==
          3)
        tracks_[track] = {start, sectors};
    }
    ASSERT_EQ(tracks_.size(), 4u);
    image_ = testing::read_file(dir_ / "disc.bin");
  }

  // An empty work path means the fixture's own folder. With log "0" no cdclip.log appears among
  // the files, while the logging test passes an empty string to get one.
  ProgramResult tunecut(const std::vector<std::string>& args,
                        const std::filesystem::path& work = {}, const char* log = "0") {
    ProgramRun run = testing::built_program("tunecut", args, work.empty() ? work_ : work);
    run.env = {{"COMSPEC", std::nullopt},
               {"NO87", std::nullopt},
               {"CDCLIP_DEVICE", (dir_ / "disc.cue").string()},
               {"CDCLIP_LOG", log},
               {"PATH", testing::bin_dir().string() + ":/usr/bin:/bin"}};
    return testing::run_program(run);
  }

  // For "start 0, sectors 146" this is the first 146 * 2352 = 343392 bytes of the image. A track
  // number not in the map throws.
  std::string track_bytes(int track) const {
    const TrackExtent& t = tracks_.at(track);
    return image_.substr(t.start_sector * sector_bytes, t.sectors * sector_bytes);
  }

  // A file shorter than the header gives an empty string, so the comparison fails normally instead
  // of substr throwing.
  std::string wav_data(const std::string& name) const {
    std::string wav = testing::read_file(work_ / name);
    return wav.size() < wav_header_bytes ? "" : wav.substr(wav_header_bytes);
  }

  TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  fs::path work_ = dir_ / "work";
  std::map<int, TrackExtent> tracks_;
  std::string image_;
};

TEST_F(RipDisc, TracksAreCopiedBitForBit) {
  ProgramResult r = tunecut({"4", "1,3"});
  EXPECT_EQ(r.exit_code, 0);
  // The track script is not in the list: here the cleanup command really ran and deleted it.
  EXPECT_EQ(testing::names_in(work_),
            (std::vector<std::string>{"TRACK001.wav", "TRACK003.wav", "tunecut.log"}));
  // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes of audio.
  EXPECT_TRUE(wav_data("TRACK001.wav") == track_bytes(1)) << "track 1 differs";
  EXPECT_TRUE(wav_data("TRACK003.wav") == track_bytes(3)) << "track 3 differs";
  EXPECT_EQ(testing::read_file(work_ / "tunecut.log"),
            "Reading Track 001\r\nReading Track 003\r\n");
}

TEST_F(RipDisc, TheExtractorsLogHoldsEveryTracksSumsAndTheToolsOwnOutputStaysAsItWas) {
  const ProgramResult without = tunecut({"4", "1-4"});
  ASSERT_EQ(without.exit_code, 0);
  // The second run needs its own folder: the script appends to tunecut.log, so in the first folder
  // the two runs' lines would add up.
  const fs::path logged = dir_ / "logged";
  fs::create_directories(logged);
  const ProgramResult with = tunecut({"4", "1-4"}, logged, "");
  ASSERT_EQ(with.exit_code, 0);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(testing::read_file(logged / "tunecut.log"), testing::read_file(work_ / "tunecut.log"));

  const auto records = testing::log_records(testing::read_file(logged / "cdclip.log"));
  // One disc record and then four track records, so records[k] is track k.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, "disc");
  EXPECT_EQ(records[0].at("tracks"), "4");
  // What the script of cdclip(1) reads back: an image's copy has no test pass, and the
  // database is not asked for an image.
  std::vector<std::vector<std::string>> by_script;
  for (int k = 1; k <= 4; ++k) {
    const auto& track = records[static_cast<std::size_t>(k)];
    // The expected CRC32 is worked out from the image, not from the WAV file, so a wrong copy
    // cannot confirm itself.
    const std::string bytes = track_bytes(k);
    char crc[16];
    std::snprintf(
        crc, sizeof crc, "%08lX",
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(track.at("number"), std::to_string(k));
    EXPECT_EQ(track.at("CRC32"), crc) << "track " << k;
    EXPECT_EQ(track.at("outcome"), "verified") << "track " << k;
    // The two AccurateRip sums come from the log record itself. For them the check is only that
    // the script reads back what the log holds.
    by_script.push_back({std::to_string(k), crc, "-", track.at("AccurateRip v1"),
                         track.at("AccurateRip v2"), "AccurateRip: off", "verified"});
  }
  EXPECT_EQ(testing::log_tracks_by_script(logged), by_script);
  ProgramRun check = testing::built_program("cdclip", {"/checklog", "cdclip.log"}, logged);
  EXPECT_EQ(testing::run_program(check).exit_code, 0);
}

// The image has four tracks, so cdclip fails on track 9. The script then jumps to its error label
// and adds the error line, the tool still ends with 0, and no TRACK009.wav is left behind.
TEST_F(RipDisc, ATrackTheDiscLacksIsLoggedAndTheOthersAreCopied) {
  ProgramResult r = tunecut({"4", "1,9"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::names_in(work_), (std::vector<std::string>{"TRACK001.wav", "tunecut.log"}));
  EXPECT_TRUE(wav_data("TRACK001.wav") == track_bytes(1)) << "track 1 differs";
  EXPECT_EQ(testing::read_file(work_ / "tunecut.log"),
            "Reading Track 001\r\nReading Track 009\r\n"
            "Error on command CDCLIP TRACK009.wav /track=009 /wav /speed=4\r\n");
  // cdclip said why on standard error.
  EXPECT_NE(r.err.find('9'), std::string::npos) << r.err;
}

// A lone 2.5 keeps its fraction and reaches cdclip as the track text. The failure shows in
// tunecut.log, not in the tool's exit code.
TEST_F(RipDisc, TrackTextsThatAreNoTrackNumberFail) {
  ProgramResult r = tunecut({"4", "2.5"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::names_in(work_), (std::vector<std::string>{"tunecut.log"}));
  EXPECT_EQ(testing::read_file(work_ / "tunecut.log"),
            "Reading Track 2.5\r\n"
            "Error on command CDCLIP TRACK2.5.wav /track=2.5 /wav /speed=4\r\n");
}

}  // namespace
}  // namespace tunecut
