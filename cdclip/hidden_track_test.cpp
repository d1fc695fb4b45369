// Hidden track one: /track=0 copies the audio before track 1's index 1 from the fake drive,
// a cue sheet (INDEX 00 before INDEX 01) and a TOC file (START) that hold it, exactly;
// /toc says whether a disc has it; a disc without it fails with one line and no file.
// Needs root (mknod) for the drive; skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::FakeDrive;
using tunecut::testing::ProgramResult;
using tunecut::testing::TempDir;

// Must stay below the first track's length: hidden.cue puts track 1's INDEX 01 here and track 2's
// at the end of that length.
constexpr std::int32_t hidden_sectors = 300;  // 00:04:00

// Minutes, seconds and frames at 75 sectors a second: 300 gives 300 / 75 = 4 seconds and no
// frames, "00:04:00"; 301 gives "00:04:01".
std::string msf(std::int32_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 75 / 60, sectors / 75 % 60,
                sectors % 75);
  return text;
}

enum class Source { drive, cue_sheet, toc_file };

class HiddenTrack : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    // Only the drive needs the fake device, so the two image variants run anywhere. Skipping here
    // returns before a file is written, and the test body does not run.
    if (GetParam() == Source::drive)
      if (const auto why = FakeDrive::unavailable_reason())
        GTEST_SKIP() << "no fake CD drive: " << *why;
    lengths = track_lengths(2, 10);
    write_disc_image(dir.path(), {lengths, {}, "plain.cue", "disc.bin"});
    // Kept to compare the copy with, byte for byte.
    bin = dir.read("disc.bin");
    // The same data file, its first sectors before track 1's INDEX 01.
    dir.write("hidden.cue",
              "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
              "    INDEX 01 " +
                  msf(hidden_sectors) + "\n  TRACK 02 AUDIO\n    INDEX 01 " + msf(lengths[0]) +
                  "\n");
    // A TOC file takes raw samples as big-endian; SWAP reverses that, because disc.bin is
    // little-endian, as the BINARY sheets say.
    const std::string one =
        "CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 00:00:00 " + msf(lengths[0]);
    const std::string two =
        "\nTRACK AUDIO\nFILE \"disc.bin\" SWAP " + msf(lengths[0]) + " " + msf(lengths[1]) + "\n";
    dir.write("plain.toc", one + two);
    // Shares both halves with plain.toc, so the START line is the only difference between the two
    // discs.
    dir.write("hidden.toc", one + "\nSTART " + msf(hidden_sectors) + two);
  }
  // `disc`: 'hidden' or 'plain'.
  ProgramResult cdclip(const std::string& disc, const std::vector<std::string>& args) {
    auto run = tunecut::testing::built_program("cdclip", args, dir.path());
    if (GetParam() == Source::drive) {
      // The drive takes the cue sheet, never the TOC file. The member keeps it alive while the
      // program runs, since a local would be gone before run_program.
      drive = std::make_unique<FakeDrive>(dir.path(), dir.path() / (disc + ".cue"),
                                          tunecut::testing::DriveFaults{});
      run.env = drive->env();
    } else {
      run.env["CDCLIP_DEVICE"] =
          (dir.path() / (disc + (GetParam() == Source::toc_file ? ".toc" : ".cue"))).string();
    }
    run.env["CDCLIP_LOG"] = "0";
    return run_program(run);
  }
  TempDir dir;
  std::vector<std::int32_t> lengths;
  std::string bin;
  std::unique_ptr<FakeDrive> drive;
};

TEST_P(HiddenTrack, TrackZeroIsTheAudioBeforeTrackOneCopiedExactly) {
  const ProgramResult r = cdclip("hidden", {"HIDDEN.wav", "/track=0"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The copy is a header for exactly the hidden sectors, then the first 300 * 2352 = 705600 bytes
  // of the data file; a start or an end off by one sector fails.
  const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(hidden_sectors)));
  const std::string expected =
      std::string(header.begin(), header.end()) + bin.substr(0, sector_bytes(hidden_sectors));
  // Compared inside EXPECT_TRUE so that a failure prints the program's messages and not two long
  // binary strings.
  EXPECT_TRUE(dir.read("HIDDEN.wav") == expected) << r.err;
  EXPECT_NE(r.err.find("AccurateRip: not in database"), std::string::npos) << r.err;

  const ProgramResult toc = cdclip("hidden", {"/toc"});
  ASSERT_EQ(toc.exit_code, 0) << toc.err;
  EXPECT_NE(toc.out.find("\nhidden track one: 300 sectors (00:04:00), copied by /track=0\n"),
            std::string::npos)
      << toc.out;
}

TEST_P(HiddenTrack, ADiscWithoutItRefusesTrackZeroInOneLine) {
  const ProgramResult r = cdclip("plain", {"HIDDEN.wav", "/track=0"});
  EXPECT_EQ(r.exit_code, 1);
  // The whole of stderr is compared, so a second line of any kind fails the test.
  EXPECT_EQ(
      r.err,
      "cdclip: track 0 is not on the disc: it has no hidden audio before track 1's index 1\n");
  // A refusal must leave no output file behind, not even an empty one.
  EXPECT_FALSE(dir.exists("HIDDEN.wav"));
  const ProgramResult toc = cdclip("plain", {"/toc"});
  EXPECT_NE(toc.out.find("\nhidden track one: none\n"), std::string::npos) << toc.out;
}

INSTANTIATE_TEST_SUITE_P(DriveAndImages, HiddenTrack,
                         ::testing::Values(Source::drive, Source::cue_sheet, Source::toc_file),
                         [](const auto& info) {
                           // The names take the place of the parameter's index in the test's name;
                           // gtest accepts only letters, digits and underscores here, and each
                           // name must be unique.
                           return info.param == Source::drive       ? "Drive"
                                  : info.param == Source::cue_sheet ? "CueSheet"
                                                                    : "TocFile";
                         });

}  // namespace
}  // namespace tunecut::cdclip
