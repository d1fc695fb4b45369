// The header of a standard RIFF/WAVE file of CD audio: PCM, 44,100 Hz, 16 bits, 2 channels.
#pragma once

#include <array>
#include <cstdint>

namespace tunecut::cdclip {

inline constexpr std::size_t wav_header_bytes = 44;

// The 44 bytes before `data_bytes` bytes of samples; every size in it is exact.
std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t data_bytes);

}  // namespace tunecut::cdclip
