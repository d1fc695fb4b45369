// The track sums taken in pieces of any size equal those taken at once, a track that is
// both the first and the last audio track leaves out both ends, and the fast products
// agree with the frame-by-frame ones.
#include "cdclip/disc/track_sums.h"

#include <gtest/gtest.h>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/crc32.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;

Sums sums_in_pieces(const std::vector<std::uint8_t>& audio, const TrackPlace& place,
                    std::size_t piece_bytes) {
  TrackSums sums(place);
  for (std::size_t at = 0; at < audio.size(); at += piece_bytes)
    sums.add(std::span(audio).subspan(at, std::min(piece_bytes, audio.size() - at)));
  return sums.sums();
}

TEST(TrackSums, PiecesOfAnySizeGiveTheSameSums) {
  const auto audio = track_audio(2, 700);
  for (const TrackPlace place : {TrackPlace{700 * frames_per_sector, true, false},
                                 TrackPlace{700 * frames_per_sector, false, false},
                                 TrackPlace{700 * frames_per_sector, true, true}}) {
    const Sums whole = sums_in_pieces(audio, place, audio.size());
    EXPECT_EQ(whole.crc32, crc32_update_portable(0, audio));
    for (const std::size_t piece : {4u, 2352u, 4u * 2939u, 256u * 2352u}) {
      const Sums pieces = sums_in_pieces(audio, place, piece);
      EXPECT_EQ(pieces.accuraterip_v1, whole.accuraterip_v1) << piece;
      EXPECT_EQ(pieces.accuraterip_v2, whole.accuraterip_v2) << piece;
      EXPECT_EQ(pieces.crc32, whole.crc32) << piece;
    }
  }
}

TEST(TrackSums, EachEndLeavesOutItsOwnFiveSectors) {
  // Frame k (1-based) holds the word 1 in the first test, so v1 is the sum of the positions
  // counted: from 2940 on in a first track, up to the total less 2940 in a last one.
  const std::int64_t total = 20 * frames_per_sector;
  std::vector<std::uint8_t> ones(static_cast<std::size_t>(total) * 4, 0);
  for (std::size_t i = 0; i < ones.size(); i += 4) ones[i] = 1;
  auto sum_of = [](std::uint64_t from, std::uint64_t to) {
    return static_cast<std::uint32_t>((from + to) * (to - from + 1) / 2);
  };
  const auto n = static_cast<std::uint64_t>(total);
  EXPECT_EQ(sums_in_pieces(ones, {total, false, false}, 9408).accuraterip_v1, sum_of(1, n));
  EXPECT_EQ(sums_in_pieces(ones, {total, true, false}, 9408).accuraterip_v1, sum_of(2940, n));
  EXPECT_EQ(sums_in_pieces(ones, {total, false, true}, 9408).accuraterip_v1, sum_of(1, n - 2940));
  EXPECT_EQ(sums_in_pieces(ones, {total, true, true}, 9408).accuraterip_v1, sum_of(2940, n - 2940));
  // A track of fewer than five sectors at the last place counts nothing.
  EXPECT_EQ(sums_in_pieces(std::vector<std::uint8_t>(std::size_t{4} * 2352, 7),
                           {4 * frames_per_sector, false, true}, 2352)
                .accuraterip_v2,
            0u);
}

TEST(ProductSums, FastPathAgreesWithFrameByFrameAtEveryLengthAndPosition) {
  // Loud audio (every bit of the words in use), lengths around the eight-frame steps and
  // positions where the low 32 bits of position + i wrap inside a step.
  std::vector<std::uint8_t> audio = track_audio(5, 2);
  for (std::size_t i = 0; i < audio.size(); ++i)
    audio[i] ^= static_cast<std::uint8_t>(0xA5 + i * 77);
  for (const std::uint64_t position : {1ull, 2940ull, 0xFFFFFFFFull - 5, (1ull << 32) + 3}) {
    for (std::size_t frames = 0; frames <= 200; ++frames) {
      const auto part = std::span<const std::uint8_t>(audio).subspan(12, frames * 4);
      const ProductSums fast = product_sums(part, position);
      const ProductSums slow = product_sums_portable(part, position);
      ASSERT_EQ(fast.low, slow.low) << "position " << position << " frames " << frames;
      ASSERT_EQ(fast.high, slow.high) << "position " << position << " frames " << frames;
      ASSERT_EQ(fast.whole, slow.whole) << "position " << position << " frames " << frames;
      ASSERT_EQ(static_cast<std::uint32_t>(slow.whole), slow.low);
    }
  }
  const ProductSums all = product_sums(audio, 1);
  EXPECT_EQ(all.low, product_sums_portable(audio, 1).low);
  EXPECT_EQ(all.high, product_sums_portable(audio, 1).high);
}

}  // namespace
}  // namespace tunecut::cdclip
