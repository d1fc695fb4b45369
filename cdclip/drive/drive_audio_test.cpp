// The drive layer on an image read as a drive: paranoia's corrected reads keep the disc's
// byte order; with the drive layer's read replaced, they give an exact track under the
// secure copy from a drive that jitters, and reads of nothing (paranoia's cache-busting
// reads) and short reads reach the replacement as the drive layer makes them; with several
// drives open, each one's reads reach its own replacement; a stop or the deadline ends
// paranoia's read of a drive whose every read fails.
#include "cdclip/drive/drive_audio.h"

#include <cdio/paranoia/cdda.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>

#include "cdclip/copy/secure_copy.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/fake_track_file.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

class NoProgress final : public Progress {
 public:
  void update(std::int64_t) override {}
  void finish(const TrackDone&) override {}
};

struct CloseCdio {
  void operator()(CdIo_t* p) const { cdio_destroy(p); }
};

// A drive over the image's bytes whose reads start up to `most_samples` early or late on
// a share of them.
struct JitteringDrive {
  std::vector<std::uint8_t> bin;
  double share = 0;
  int most_samples = 0;
  std::mt19937 random{7};
  int null_reads = 0;
  long sectors_asked = 0;

  long read(void* buffer, lsn_t begin, long sectors) {
    sectors_asked += sectors;
    if (!buffer) {
      ++null_reads;
      return sectors;
    }
    std::int64_t shift = 0;
    if (std::uniform_real_distribution<double>(0, 1)(random) < share)
      shift =
          std::int64_t{std::uniform_int_distribution<int>(-most_samples, most_samples)(random)} *
          frame_bytes;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto first = static_cast<std::int64_t>(begin) * bytes_per_sector + shift;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(sector_bytes(sectors)); ++i) {
      const std::int64_t at = first + i;
      out[i] = at >= 0 && at < static_cast<std::int64_t>(bin.size())
                   ? bin[static_cast<std::size_t>(at)]
                   : 0;
    }
    return sectors;
  }
};

TEST(DriveAudio, CorrectedReadsKeepTheDiscsByteOrder) {
  TempDir dir;
  const std::vector<std::int32_t> lengths = {180, 211, 150, 199};
  const auto files = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  std::unique_ptr<CdIo_t, CloseCdio> cdio(cdio_open(files.cue.c_str(), DRIVER_UNKNOWN));
  ASSERT_TRUE(cdio);
  {
    // These tracks fool paranoia's guess of the byte order: left to guess, it would take
    // them for big-endian audio and swap every sample.
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio.get(), CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(cdio_cddap_open(drive), 0);
    EXPECT_EQ(drive->bigendianp, 1);
    cdio_cddap_close_no_free_cdio(drive);
  }
  std::string error;
  DriveAudioSetup setup;
  setup.is_drive = false;
  const auto audio = open_drive_audio(cdio.get(), "the image", &error, setup);
  ASSERT_TRUE(audio) << error;
  SectorReader& reader = audio->corrected_reader();
  for (int k : {1, 4}) {
    const lsn_t first = audio->track_first_sector(static_cast<track_t>(k));
    const std::int32_t length = audio->track_last_sector(static_cast<track_t>(k)) - first + 1;
    ASSERT_EQ(length, lengths[k - 1]) << "track " << k;
    std::vector<std::uint8_t> got(sector_bytes(length));
    const ReadStatus status = reader.read(first, length, got, {});
    ASSERT_TRUE(status.ok) << "track " << k << ": " << status.detail;
    EXPECT_TRUE(got == track_audio(k, length)) << "track " << k;
  }
}

TEST(DriveAudio, ParanoiaUnderTheSecureCopyGivesAnExactTrackFromAJitteringDrive) {
  TempDir dir;
  // A first track long enough for the far reads: they keep clear of the last 2048 sectors
  // that paranoia read (it reads on to the disc's end), and on a disc too small for that,
  // of all of them, as a drive that tells of no buffer may hold every one.
  const std::vector<std::int32_t> lengths = {2500, 900, 300};
  const auto files = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  JitteringDrive jitter;
  {
    std::ifstream in(files.bin, std::ios::binary);
    jitter.bin.assign(std::istreambuf_iterator<char>(in), {});
  }
  jitter.share = 0.3;
  jitter.most_samples = 120;

  std::unique_ptr<CdIo_t, CloseCdio> cdio(cdio_open(files.cue.c_str(), DRIVER_UNKNOWN));
  ASSERT_TRUE(cdio);
  std::string error;
  DriveAudioSetup setup;
  setup.is_drive = false;
  setup.read_audio = [&](void* buffer, lsn_t begin, long sectors) {
    return jitter.read(buffer, begin, sectors);
  };
  const auto audio = open_drive_audio(cdio.get(), "the image", &error, setup);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->stream_reader(), nullptr);  // no page 2A to say the stream is accurate

  const TrackSpan track{2, 2500, 900, true};
  FakeTrackFile file;
  NoProgress progress;
  const CopyResult copy = copy_securely(*audio, track, {std::int64_t{900} * 588, false, false},
                                        file, progress, [] { return 0; }, {});
  const auto want = track_audio(2, 900);
  ASSERT_EQ(file.bytes.size(), wav_header_bytes + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), file.bytes.begin() + wav_header_bytes));
  EXPECT_TRUE(file.finished);
  EXPECT_EQ(copy.sectors_asked, jitter.sectors_asked);
  EXPECT_GT(jitter.null_reads, 0);  // paranoia's reads to empty the drive's cache
  std::printf(
      "paranoia, 30%% of reads jittered up to 120 samples: %.2f sectors read per track sector\n",
      static_cast<double>(copy.sectors_asked) / 900);
}

// The drive layer calls its read with the drive's handle alone: with several drives open,
// each drive's reads reach its own replacement, whichever of them closes first.
TEST(DriveAudio, EachOpenDrivesReadsReachItsOwnReplacement) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {{150, 150}, {}, "disc.cue", ""});
  struct Opened {
    std::unique_ptr<CdIo_t, CloseCdio> cdio;
    JitteringDrive exact;
    std::unique_ptr<DriveAudio> audio;
  };
  std::vector<std::unique_ptr<Opened>> drives;
  for (int i = 0; i < 3; ++i) {
    auto opened = std::make_unique<Opened>();
    {
      std::ifstream in(files.bin, std::ios::binary);
      opened->exact.bin.assign(std::istreambuf_iterator<char>(in), {});
    }
    opened->cdio.reset(cdio_open(files.cue.c_str(), DRIVER_UNKNOWN));
    ASSERT_TRUE(opened->cdio);
    std::string error;
    DriveAudioSetup setup;
    setup.is_drive = false;
    JitteringDrive* exact = &opened->exact;
    setup.read_audio = [exact](void* buffer, lsn_t begin, long sectors) {
      return exact->read(buffer, begin, sectors);
    };
    opened->audio = open_drive_audio(opened->cdio.get(), "the image", &error, setup);
    ASSERT_TRUE(opened->audio) << error;
    drives.push_back(std::move(opened));
  }
  // Reads sector 160 (track 2's eleventh) through drive `k` alone, exactly.
  const auto track_2 = track_audio(2, 11);
  const std::vector<std::uint8_t> want(track_2.end() - bytes_per_sector, track_2.end());
  const auto reads_alone = [&](std::size_t k) {
    std::vector<long> before;
    before.reserve(drives.size());
    for (const auto& d : drives) before.push_back(d ? d->exact.sectors_asked : 0);
    std::vector<std::uint8_t> got(bytes_per_sector);
    SectorReader& reader = drives[k]->audio->corrected_reader();
    reader.defeat_cache(0);
    EXPECT_TRUE(reader.read(160, 1, got, {}).ok) << "drive " << k;
    EXPECT_TRUE(got == want) << "drive " << k;
    for (std::size_t j = 0; j < drives.size(); ++j) {
      if (!drives[j]) continue;
      EXPECT_EQ(drives[j]->exact.sectors_asked > before[j], j == k)
          << "drive " << j << ", read of " << k;
    }
  };
  drives[1].reset();  // neither the newest nor the oldest
  reads_alone(0);
  reads_alone(2);
  drives[2].reset();  // the newest
  reads_alone(0);
}

// Opens the image's drive with its reads replaced by `read`.
std::unique_ptr<DriveAudio> open_replaced(CdIo_t* cdio, ReadAudio read, StopCheck stop = {}) {
  std::string error;
  DriveAudioSetup setup;
  setup.is_drive = false;
  setup.read_audio = std::move(read);
  setup.stop = std::move(stop);
  auto audio = open_drive_audio(cdio, "the image", &error, std::move(setup));
  EXPECT_TRUE(audio) << error;
  return audio;
}

// A drive whose every read fails would keep paranoia retrying and skipping for as long
// as it takes to fill in the sectors before the one asked for; a stop signal or the
// deadline, arriving while it does, ends its read at once.
TEST(DriveAudio, AStopOrTheDeadlineEndsParanoiasReadOfADriveThatReadsNothing) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {{300, 900}, {}, "disc.cue", ""});
  std::unique_ptr<CdIo_t, CloseCdio> cdio(cdio_open(files.cue.c_str(), DRIVER_UNKNOWN));
  ASSERT_TRUE(cdio);
  for (const bool by_stop : {true, false}) {
    SCOPED_TRACE(by_stop ? "stop" : "deadline");
    int signal_number = 0;
    int reads = 0, checks_after = 0;
    DriveAudio* drive = nullptr;
    auto audio = open_replaced(
        cdio.get(),
        [&](void*, lsn_t, long) -> long {
          if (++reads == 3) {
            if (by_stop)
              signal_number = SIGINT;
            else
              drive->set_deadline(std::chrono::steady_clock::now());
          }
          return -1;
        },
        [&] {
          if (reads >= 3) ++checks_after;
          return signal_number;
        });
    ASSERT_TRUE(audio);
    drive = audio.get();
    std::vector<std::uint8_t> got(bytes_per_sector);
    const ReadStatus status = audio->corrected_reader().read(1000, 1, got, {});
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.detail, by_stop ? "sector 1000 not read: stopped"
                                     : "sector 1000 not read: the copy's time ran out");
    EXPECT_EQ(reads, 3);  // none reached the drive after it
    EXPECT_LE(checks_after, 3);
  }
}

}  // namespace
}  // namespace tunecut::cdclip
