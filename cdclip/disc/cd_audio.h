// The units of CD audio: sectors of 2352 bytes, 75 sectors a second, 44.1 kHz 16-bit
// stereo samples, little-endian.
#pragma once

#include <cstdint>

namespace tunecut::cdclip {

inline constexpr int bytes_per_sector = 2352;
inline constexpr int sectors_per_second = 75;
inline constexpr int sample_rate_hz = 44100;
inline constexpr int channels = 2;
inline constexpr int bits_per_sample = 16;
inline constexpr int frame_bytes = channels * bits_per_sample / 8;

inline constexpr std::uint64_t sector_bytes(std::int64_t sectors) {
  return static_cast<std::uint64_t>(sectors) * bytes_per_sector;
}

}  // namespace tunecut::cdclip
