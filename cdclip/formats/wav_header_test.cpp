// The WAV header, byte for byte, for a track of one sector and for the longest CD.
#include "cdclip/formats/wav_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tunecut::cdclip {
namespace {

std::string bytes_of(const std::array<std::uint8_t, wav_header_bytes>& h) {
  return std::string(h.begin(), h.end());
}

TEST(WavHeader, IsTheStandardPcmHeaderWithExactSizes) {
  // One sector: 2352 bytes of data, a RIFF size of 36 + 2352 = 2388 (0x954).
  const std::string expected(
      "RIFF\x54\x09\x00\x00WAVE"
      "fmt \x10\x00\x00\x00\x01\x00\x02\x00"
      "\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"  // 44100 Hz, 176400 B/s, 4, 16 bits
      "data\x30\x09\x00\x00",
      44);
  EXPECT_EQ(bytes_of(wav_header(2352)), expected);
}

TEST(WavHeader, HoldsSizesAbove16Bits) {
  // 99 minutes of audio: 445,500 sectors, 1,047,816,000 bytes (0x3E746740).
  const auto h = wav_header(1047816000u);
  EXPECT_EQ(bytes_of(h).substr(40, 4), std::string("\x40\x67\x74\x3e", 4));
  EXPECT_EQ(bytes_of(h).substr(4, 4), std::string("\x64\x67\x74\x3e", 4));
}

}  // namespace
}  // namespace tunecut::cdclip
