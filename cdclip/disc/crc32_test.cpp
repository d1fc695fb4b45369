// The CRC-32 of the audio: the standard check value, both methods against zlib's crc32,
// and the folding path against the table method for every length and alignment around
// its block edges.
#include "cdclip/disc/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string_view>
#include <vector>

#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {
namespace {

// Checks crc32_update against fixed values, zlib and the table method, feeding each the same bytes
// and starting CRC. On a processor without folding both functions run the table method, so there
// only the fixed value and zlib are independent references.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc32, GivesTheStandardCheckValue) {
  EXPECT_EQ(crc32_update(0, bytes_of("123456789")), 0xCBF43926u);
  // With no bytes the two inversions cancel, so the starting CRC comes back unchanged.
  EXPECT_EQ(crc32_update(0, {}), 0u);
}

TEST(Crc32, BothMethodsAgreeWithZlib) {
  const std::vector<std::uint8_t> audio = track_audio(5, 2);
  for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    // 255 bytes is past the folding threshold of 128 but short of the wide one of 256: 240 bytes
    // are folded and 15 go through the table.
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{15}, std::size_t{255}, audio.size()}) {
      const auto part = std::span<const std::uint8_t>(audio).first(length);
      const auto expected =
          static_cast<std::uint32_t>(::crc32(start, part.data(), static_cast<uInt>(part.size())));
      EXPECT_EQ(crc32_update_portable(start, part), expected) << "length " << length;
      EXPECT_EQ(crc32_update(start, part), expected) << "length " << length;
    }
  }
}

TEST(Crc32, FoldingAgreesWithTheTableMethodAtEveryLengthAndAlignment) {
  const std::vector<std::uint8_t> audio = track_audio(7, 3);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    // The audio must hold at least 1100 bytes, as subspan checks no bounds. Length 300, for
    // example, folds 288 bytes and leaves 12 to the table.
    for (std::size_t length = 0; length + offset <= 1100; ++length) {
      const auto part = std::span<const std::uint8_t>(audio).subspan(offset, length);
      ASSERT_EQ(crc32_update(0x12345678u, part), crc32_update_portable(0x12345678u, part))
          << "offset " << offset << " length " << length;
    }
  }
  EXPECT_EQ(crc32_update(0, audio), crc32_update_portable(0, audio));
}

TEST(Crc32, ContinuesAcrossPieces) {
  const std::vector<std::uint8_t> audio = track_audio(2, 4);
  const std::span<const std::uint8_t> all(audio);
  const std::uint32_t whole = crc32_update(0, all);
  // 1001 is no multiple of 16, so the first piece ends in 9 table bytes and the second starts at
  // an odd offset.
  EXPECT_EQ(crc32_update(crc32_update(0, all.first(1001)), all.subspan(1001)), whole);
}

}  // namespace
}  // namespace tunecut::cdclip
