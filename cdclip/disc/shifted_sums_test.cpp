// The running product over every shift gives the v1 sum that the whole sums give at each
// shift, and lets the v2 sum of each shift through while it stops nearly all others.
#include "cdclip/disc/shifted_sums.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cdclip/disc/cd_audio.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;

// The whole sectors that hold `margin` frames.
std::int32_t sectors_around(int margin) {
  return static_cast<std::int32_t>((margin + frames_per_sector - 1) / frames_per_sector);
}

// A track of `sectors` sectors in the middle of a stream of loud audio, `margin` frames of
// other audio on each side.
struct Stream {
  Stream(std::int32_t sectors, int margin)
      : margin(margin),
        start(sectors_around(margin) * frames_per_sector),
        bytes(track_audio(3, sectors + 2 * sectors_around(margin))) {
    // Every bit of the words in use, as loud music has it.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] ^= static_cast<std::uint8_t>(0x5A + i * 131);
  }
  FrameSource source() const {
    return [this](std::int64_t first, std::span<std::uint8_t> out) {
      ASSERT_GE(first, -margin);
      ASSERT_LE(first + static_cast<std::int64_t>(out.size() / frame_bytes),
                static_cast<std::int64_t>(bytes.size() / frame_bytes) - start);
      std::memcpy(out.data(), bytes.data() + (start + first) * frame_bytes, out.size());
    };
  }
  int margin;
  std::int64_t start = 0;
  std::vector<std::uint8_t> bytes;
};

TEST(ShiftedSums, TheRunningProductGivesEveryShiftsV1AndLetsItsV2Through) {
  const std::int32_t sectors = 12;
  const int margin = 700;
  const Stream stream(sectors, margin);
  for (const TrackPlace place : {TrackPlace{sectors * frames_per_sector, false, false},
                                 TrackPlace{sectors * frames_per_sector, true, false},
                                 TrackPlace{sectors * frames_per_sector, false, true},
                                 TrackPlace{sectors * frames_per_sector, true, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "first " << place.first_audio << " last " << place.last_audio);
    const std::vector<std::uint64_t> products = shifted_products(place, margin, stream.source());
    ASSERT_EQ(products.size(), 2u * margin + 1);
    const Sums own = sums_at_shift(place, 0, stream.source());
    int own_v2_passes = 0;
    for (int s = -margin; s <= margin; ++s) {
      const int index = s + margin;
      const std::uint64_t product = products[static_cast<std::size_t>(index)];
      const Sums at = sums_at_shift(place, s, stream.source());
      ASSERT_TRUE(may_be_v1(product, at.accuraterip_v1)) << "shift " << s;
      ASSERT_TRUE(may_be_v2(product, at.accuraterip_v2, place)) << "shift " << s;
      // The sums of shift 0 pass at shift 0 and hardly anywhere else.
      if (s != 0) {
        EXPECT_FALSE(may_be_v1(product, own.accuraterip_v1)) << "shift " << s;
      }
      own_v2_passes += may_be_v2(product, own.accuraterip_v2, place);
    }
    EXPECT_GE(own_v2_passes, 1);
    EXPECT_LE(own_v2_passes, 5);
  }
}

TEST(ShiftedSums, ATrackTooShortForTheSumsHasNoShifts) {
  const Stream stream(9, 10);
  EXPECT_TRUE(shifted_products({9 * frames_per_sector, true, true}, 10, stream.source()).empty());
  EXPECT_EQ(shifted_products({9 * frames_per_sector, true, false}, 10, stream.source()).size(),
            21u);
}

}  // namespace
}  // namespace tunecut::cdclip
