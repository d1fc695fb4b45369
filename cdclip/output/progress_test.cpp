// The progress line and the final line, character for character, and when the line is redrawn.
#include "cdclip/output/progress.h"

#include <gtest/gtest.h>

#include <utility>

namespace tunecut::cdclip {
namespace {

// A bar of ten cells makes each cell worth 10%, so rounding shows at once.
TEST(ProgressLine, ShowsTrackBarPercentAndSpeed) {
  struct Case {
    ProgressState state;
    const char* line;
  };
  // The first case has no elapsed time and must give 0.0x. The last claims 9000 of 4500 sectors
  // and must stay at 100% and 60.0x, the speed of 4500 sectors in one second.
  const Case cases[] = {
      {{5, 0, 4500, 0}, "Track 05 [----------]   0%    0.0x"},
      // 2250 sectors are 30 s of audio; read in 2.5 s that is 12 times real time.
      {{5, 2250, 4500, 2.5}, "Track 05 [#####-----]  50%   12.0x"},
      {{12, 4499, 4500, 1}, "Track 12 [#########-]  99%   60.0x"},
      {{99, 4500, 4500, 0.5}, "Track 99 [##########] 100%  120.0x"},
      {{1, 9000, 4500, 1}, "Track 01 [##########] 100%   60.0x"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_line(c.state, 10), c.line);
}

// Starts from an image, which leaves the optional fields empty, then adds them on a copy, so the
// two expected lines differ only by those fields and their order.
TEST(FinalLine, NamesFileLengthAndChecksumsThenWhatIsKnownOfTheRead) {
  TrackDone image;
  image.track = 5;
  image.wav_name = "TRACK005.wav";
  // Not a whole number of seconds: 4537 sectors are 60.493 s, so the length is cut to 1:00.49 and
  // the speed over 2 s is 30.2x.
  image.sectors = 4537;
  // In the order CRC-32, v1, v2; the small v1 shows that sums are padded to eight digits.
  image.copy.sums = {0x1A2B3C4Du, 0x0000BEEFu, 0xCAFE0001u};
  image.elapsed_seconds = 2;
  EXPECT_EQ(final_line(image),
            "Track 05: TRACK005.wav, 4537 sectors (1:00.49), CRC32 1A2B3C4D, "
            "AccurateRip v1 0000BEEF v2 CAFE0001, 30.2x");
  TrackDone drive = image;
  drive.copy.test_crc32 = 0x1A2B3C4Du;
  drive.verdict = "AccurateRip: confidence 12";
  drive.copy.reader = "drive TEST CDROM 1.00, read offset +6";
  EXPECT_EQ(final_line(drive),
            "Track 05: TRACK005.wav, 4537 sectors (1:00.49), CRC32 1A2B3C4D, "
            "AccurateRip v1 0000BEEF v2 CAFE0001, test CRC32 1A2B3C4D, "
            "AccurateRip: confidence 12, drive TEST CDROM 1.00, read offset +6, 30.2x");
  // Re-read sectors explain a test CRC-32 that differs from the copy's.
  for (const auto& [reread, field] :
       {std::pair{1, "1 sector re-read"}, std::pair{3, "3 sectors re-read"}}) {
    // Differs from the copy's CRC-32, and both are printed as they are: the line does not compare
    // them.
    drive.copy.test_crc32 = 0x0BADF00Du;
    drive.copy.reread_sectors = reread;
    // The first literal is made a std::string because two plain literals cannot be joined with +.
    EXPECT_EQ(final_line(drive),
              std::string("Track 05: TRACK005.wav, 4537 sectors (1:00.49), CRC32 1A2B3C4D, "
                          "AccurateRip v1 0000BEEF v2 CAFE0001, test CRC32 0BADF00D, ") +
                  field +
                  ", AccurateRip: confidence 12, drive TEST CDROM 1.00, read offset +6, 30.2x");
  }
}

// The time since the last draw is passed in, so the limit is tested without a clock or waiting.
TEST(RedrawDue, TenTimesASecondAndAlwaysAtTheEnd) {
  using std::chrono::milliseconds;
  // 99 and 100 ms stand on either side of the limit; 5000 ms is due with no sector read. With a
  // total of 75, counts of 75 and 80 are due at 0 and 1 ms.
  const struct {
    milliseconds since_last_draw;
    std::int64_t done;
    bool due;
  } cases[] = {
      {milliseconds(0), 10, false},  {milliseconds(99), 10, false}, {milliseconds(100), 10, true},
      {milliseconds(5000), 0, true}, {milliseconds(0), 75, true},   {milliseconds(1), 80, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(redraw_due(c.since_last_draw, c.done, 75), c.due)
        << c.since_last_draw.count() << " ms, " << c.done << " sectors";
}

}  // namespace
}  // namespace tunecut::cdclip
