// Lays out the RIFF/WAVE header of a CD audio track.
#include "cdclip/formats/wav_header.h"

#include <algorithm>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

void put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = v & 0xff;
  at[1] = v >> 8;
}
void put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = (v >> (8 * i)) & 0xff;
}
// A chunk's four-letter name, without the literal's NUL.
void put_tag(std::uint8_t* at, const char (&tag)[5]) { std::copy_n(tag, 4, at); }

}  // namespace

std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t data_bytes) {
  std::array<std::uint8_t, wav_header_bytes> h{};
  std::uint8_t* p = h.data();
  put_tag(p, "RIFF");
  put32(p + 4, static_cast<std::uint32_t>(wav_header_bytes - 8 + data_bytes));
  put_tag(p + 8, "WAVE");
  put_tag(p + 12, "fmt ");
  put32(p + 16, 16);  // the size of the format chunk
  put16(p + 20, 1);   // PCM
  put16(p + 22, channels);
  put32(p + 24, sample_rate_hz);
  put32(p + 28, sample_rate_hz * frame_bytes);  // bytes a second
  put16(p + 32, frame_bytes);                   // bytes a frame
  put16(p + 34, bits_per_sample);
  put_tag(p + 36, "data");
  put32(p + 40, data_bytes);
  return h;
}

}  // namespace tunecut::cdclip
