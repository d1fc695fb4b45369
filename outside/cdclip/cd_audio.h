// The units of CD audio: sectors of 2352 bytes, 75 sectors a second, 44.1 kHz 16-bit
// stereo samples, little-endian.
#pragma once

#include <cstdint>

namespace tunecut::cdclip {

inline constexpr int kSectorBytes = 2352;
inline constexpr int kSectorsPerSecond = 75;
inline constexpr int kSampleRateHz = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBitsPerSample = 16;
inline constexpr int kFrameBytes = kChannels * kBitsPerSample / 8;

inline constexpr std::uint64_t sector_bytes(std::int64_t sectors) {
  return static_cast<std::uint64_t>(sectors) * kSectorBytes;
}

}  // namespace tunecut::cdclip
