// The copy loop on a fake disc and a fake file: exact bytes, read faults, short reads,
// a disc that gives nothing, a stop, a full disk, and the choice of the track.
#include "cdclip/copy/rip_track.h"

#include <gtest/gtest.h>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/crc32.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/fake_disc.h"
#include "testing/cdclip/fake_track_file.h"

namespace tunecut::cdclip {
namespace {

class CountingProgress final : public Progress {
 public:
  void update(std::int64_t done) override { updates.push_back(done); }
  void finish(const TrackDone&) override {}
  std::vector<std::int64_t> updates;
};

int no_stop() { return 0; }

std::vector<std::uint8_t> expected_wav(int track, std::int32_t sectors) {
  const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(sectors)));
  std::vector<std::uint8_t> wav(header.begin(), header.end());
  const auto audio = track_audio(track, sectors);
  wav.insert(wav.end(), audio.begin(), audio.end());
  return wav;
}

// Runs the copy and gives the failure's reason, "" when it succeeded.
std::string rip_reason(Disc& disc, int number, FakeTrackFile& file) {
  CountingProgress progress;
  try {
    rip_track(disc, select_track(disc, number), file, progress, no_stop);
    return "";
  } catch (const CdclipFailure& f) {
    return f.reason;
  }
}

TEST(RipTrack, CopiesTheTrackBitForBitBehindAnExactHeader) {
  // Track 3 sits after two others, so a copy that starts at the wrong place shows; 600
  // sectors take three reads, the last one short.
  FakeDisc disc({700, 300, 600});
  FakeTrackFile file;
  CountingProgress progress;
  const CopyResult result = rip_track(disc, select_track(disc, 3), file, progress, no_stop);
  EXPECT_EQ(file.bytes, expected_wav(3, 600));
  EXPECT_TRUE(file.finished);
  EXPECT_EQ(result.data_bytes, sector_bytes(600));
  EXPECT_EQ(result.sums.crc32, crc32_update_portable(0, track_audio(3, 600)));
  EXPECT_EQ(progress.updates, (std::vector<std::int64_t>{256, 512, 600}));
}

TEST(RipTrack, ShortReadsStillGiveEverySectorOnce) {
  FakeDisc disc({100, 333});
  disc.most_sectors_per_read = 7;
  FakeTrackFile file;
  EXPECT_EQ(rip_reason(disc, 2, file), "");
  EXPECT_EQ(file.bytes, expected_wav(2, 333));
}

TEST(RipTrack, AReadFaultFailsTheCopyAndNamesTheSector) {
  struct Case {
    ReadFault fault;
    std::string reason;
  };
  const Case cases[] = {
      {ReadFault::unreadable, "read error at track 2, sector 377 (medium error)"},
      // Samples that correction filled in are not a copy: a skip fails like an error.
      {ReadFault::skipped,
       "read error at track 2, sector 377: correction gave up and skipped samples "
       "(medium error)"},
  };
  for (const Case& c : cases) {
    FakeDisc disc({100, 500});
    disc.faults.push_back({377, c.fault, "medium error"});
    FakeTrackFile file;
    EXPECT_EQ(rip_reason(disc, 2, file), c.reason);
    EXPECT_FALSE(file.finished);
    // The good sectors before the fault were written; nothing of the bad one.
    EXPECT_EQ(file.bytes.size(), wav_header_bytes + sector_bytes(277));
  }
}

TEST(RipTrack, ADiscThatGivesNothingFailsInsteadOfSpinning) {
  FakeDisc disc({100});
  disc.gives_nothing = true;
  FakeTrackFile file;
  EXPECT_EQ(rip_reason(disc, 1, file), "read error at track 1, sector 0: the disc gave no data");
  EXPECT_EQ(disc.reads, 1);
}

TEST(RipTrack, AStopBetweenReadsEndsTheCopyUnfinished) {
  FakeDisc disc({1000});
  int signal_number = 0;
  disc.on_read = [&](int read_number) {
    if (read_number == 1) signal_number = 2;
  };
  FakeTrackFile file;
  CountingProgress progress;
  try {
    rip_track(disc, select_track(disc, 1), file, progress, [&] { return signal_number; });
    FAIL() << "the copy went on after the stop";
  } catch (const CopyStopped& stopped) {
    EXPECT_EQ(stopped.signal_number, 2);
  }
  EXPECT_EQ(disc.reads, 2);
  EXPECT_FALSE(file.finished);
}

TEST(RipTrack, AFullDiskFailsTheCopy) {
  FakeDisc disc({500});
  FakeTrackFile file;
  file.room = 100000;
  EXPECT_EQ(rip_reason(disc, 1, file), "cannot write TRACK.wav: No space left on device");
  EXPECT_FALSE(file.finished);
}

TEST(SelectTrack, RefusesTracksTheDiscLacksAndDataTracks) {
  FakeDisc disc({10, 20, 30, 40});
  disc.make_data_track(4);
  struct Case {
    int number;
    std::string reason;
  };
  const Case cases[] = {
      {0, "track 0 is not on the disc: it has no hidden audio before track 1's index 1"},
      {5, "track 5 is not on the disc (tracks 1 to 4)"},
      {99, "track 99 is not on the disc (tracks 1 to 4)"},
      {4, "track 4 is a data track"},
      {3, ""},
  };
  for (const Case& c : cases) {
    std::string reason;
    try {
      const TrackSpan track = select_track(disc, c.number);
      EXPECT_EQ(track.first_sector, 30);
      EXPECT_EQ(track.length_sectors, 30);
    } catch (const CdclipFailure& f) {
      reason = f.reason;
    }
    EXPECT_EQ(reason, c.reason) << "track " << c.number;
  }
  EXPECT_EQ(disc.reads, 0);
}

}  // namespace
}  // namespace tunecut::cdclip
