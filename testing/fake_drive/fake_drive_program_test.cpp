// The fake drive under real programs, through libcdio's Linux driver: the unchanged
// cdclip and cd-paranoia copy a generated disc exactly from it, and the faults it is
// given reach them as configured. Needs root (mknod); skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::testing {
namespace {

using cdclip::sector_bytes;

class FakeDriveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = FakeDrive::unavailable_reason())
      GTEST_SKIP() << "no fake CD drive: " << *why;
  }
  // A generated disc of `tracks` tracks of about `seconds` seconds in the test's folder.
  cdclip::DiscImageFiles disc(int tracks, double seconds) {
    lengths = cdclip::track_lengths(tracks, seconds);
    return cdclip::write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  }
  // cdclip as the track script runs it; `device` in place of the node's own path.
  ProgramResult cdclip(const FakeDrive& drive, int track, const std::string& device = {}) {
    ProgramRun run = built_program("cdclip",
                                   {wav_name(track), "/track=00" + std::to_string(track), "/wav",
                                    "/speed=4", "", "", "", "", "", ""},
                                   dir.path());
    run.env = drive.env();
    if (!device.empty()) run.env["CDCLIP_DEVICE"] = device;
    return run_program(run);
  }
  static std::string wav_name(int track) { return "TRACK00" + std::to_string(track) + ".wav"; }
  std::string wav(const std::string& audio) const {
    const auto header = cdclip::wav_header(static_cast<std::uint32_t>(audio.size()));
    return std::string(header.begin(), header.end()) + audio;
  }
  // The disc's bytes from `first_byte` on (which may lie before the disc: silence there).
  std::string disc_bytes(std::int64_t first_byte, std::size_t n) const {
    const std::string bin = read_file(dir / "disc.bin");
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t at = first_byte + static_cast<std::int64_t>(i);
      if (at >= 0 && at < static_cast<std::int64_t>(bin.size()))
        out[i] = bin[static_cast<std::size_t>(at)];
    }
    return out;
  }
  std::int64_t track_start(int track) const {
    std::int64_t start = 0;
    for (int k = 1; k < track; ++k) start += lengths[static_cast<std::size_t>(k - 1)];
    return start;
  }
  std::string track_bytes(int track, int shift_samples = 0) const {
    const auto length = lengths[static_cast<std::size_t>(track - 1)];
    return disc_bytes(
        static_cast<std::int64_t>(sector_bytes(static_cast<std::int32_t>(track_start(track)))) -
            std::int64_t{shift_samples} * 4,
        sector_bytes(length));
  }

  TempDir dir;
  std::vector<std::int32_t> lengths;
};

TEST_F(FakeDriveProgram, CdclipCopiesEveryTrackExactly) {
  const auto files = disc(3, 60);
  FakeDrive drive(dir.path(), files.cue, {});
  // The node under another name: the drive answers for the device, not for one spelling.
  std::filesystem::create_symlink(drive.node(), dir / "drive-link");
  std::int64_t before = 0;
  for (int k = 1; k <= 3; ++k) {
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = cdclip(drive, k, k == 3 ? "drive-link" : "");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(wav_name(k)), wav(track_bytes(k))) << "track " << k;
    const std::int64_t read = drive.sectors_read() - before;
    before += read;
    const double per_sector = static_cast<double>(read) / lengths[static_cast<std::size_t>(k - 1)];
    std::printf("track %d: %d sectors, %lld read (%.2f per track sector), %.2f s\n", k,
                lengths[static_cast<std::size_t>(k - 1)], static_cast<long long>(read), per_sector,
                seconds);
    EXPECT_GE(per_sector, 1.0) << "every sector of the track came from the drive";
    RecordProperty("sectors_read_per_track_sector_" + std::to_string(k),
                   std::to_string(per_sector));
  }
  EXPECT_EQ(drive.counts().medium_errors, 0);
}

TEST_F(FakeDriveProgram, CdParanoiaCopiesTheDiscExactly) {
  const auto files = disc(3, 20);
  FakeDrive drive(dir.path(), files.cue, {});
  ProgramRun run;
  // -c: the generated audio would make it guess big-endian samples.
  run.argv = {"/usr/bin/cd-paranoia", "-c", "-d", drive.node(), "-B"};
  run.cwd = dir.path();
  run.env = drive.env();
  const ProgramResult r = run_program(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int k = 1; k <= 3; ++k) {
    const std::string got = dir.read("track0" + std::to_string(k) + ".cdda.wav");
    ASSERT_GT(got.size(), 44u) << "track " << k;
    EXPECT_TRUE(got.substr(44) == track_bytes(k)) << "track " << k;
  }
  std::printf("cd-paranoia: %.2f sectors read per disc sector\n",
              static_cast<double>(drive.sectors_read()) / static_cast<double>(track_start(4)));
}

TEST_F(FakeDriveProgram, CdclipGetsTheFaultsAsConfigured) {
  const auto files = disc(3, 10);
  const std::int32_t middle_of_track_2 = static_cast<std::int32_t>(track_start(2)) + lengths[1] / 2;
  auto offset = [](int samples) {
    DriveFaults f;
    f.read_offset = samples;
    return f;
  };
  DriveFaults unreadable;
  unreadable.sectors = {{SectorFaultKind::unreadable, middle_of_track_2, 1, 0}};
  struct Case {
    const char* name;
    DriveFaults faults;
    int exit_code;
    int shift_samples;  // of the copy against the disc, when it is made
  } cases[] = {
      {"read offset +667", offset(667), 0, 667},
      {"read offset -30", offset(-30), 0, -30},
      {"a sector never readable", unreadable, 1, 0},
  };
  for (const auto& c : cases) {
    FakeDrive drive(dir.path(), files.cue, c.faults);
    std::remove((dir / wav_name(2)).c_str());
    const ProgramResult r = cdclip(drive, 2);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
    if (c.exit_code == 0) {
      // What the drive hands out, cdclip copies: the track shifted by the drive's offset.
      EXPECT_TRUE(dir.read(wav_name(2)) == wav(track_bytes(2, c.shift_samples))) << c.name;
    } else {
      EXPECT_GT(drive.counts().medium_errors, 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace tunecut::testing
