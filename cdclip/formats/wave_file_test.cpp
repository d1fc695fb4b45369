// The data chunk of WAVE files as writers leave it, sizes unknown ones among them.
#include "cdclip/formats/wave_file.h"

#include <gtest/gtest.h>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

void put_32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A WAVE file of CD audio: RIFF and data chunk sizes as given, a LIST chunk before the
// data, then `audio` bytes.
std::vector<std::uint8_t> wave(std::uint32_t riff, std::uint32_t data, std::size_t audio) {
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  put_32(out, riff);
  const char* fmt = "WAVEfmt ";
  out.insert(out.end(), fmt, fmt + 8);
  put_32(out, 16);
  for (std::uint32_t v : {0x00020001u, 44100u, 176400u, 0x00100004u}) put_32(out, v);
  const char* list = "LIST\x04\0\0\0INFOdata";
  out.insert(out.end(), list, list + 16);
  put_32(out, data);
  out.resize(out.size() + audio, 0x11);
  return out;
}

TEST(WaveFile, DataOfUnknownSizeRunsToTheEndOfTheFile) {
  constexpr std::uint32_t unknown = 0xFFFFFFFF;
  const struct {
    std::uint32_t riff, data;
    std::uint64_t declared;
  } cases[] = {
      {unknown, unknown, 7056},  // ffmpeg writing to a pipe
      {0, 0, 7056},
      {unknown, 0, 7056},
      {7100, 7056, 7056},
      // One size known: the file says what it holds, and a cut file shows as one.
      {7100, 0, 0},
      {7100, unknown, unknown},
      {unknown, 4000, 4000},
  };
  for (const auto& c : cases) {
    const auto file = image_bytes_in_memory("a.wav", wave(c.riff, c.data, 7056));
    const WaveData data = find_wave_data(*file);
    EXPECT_EQ(data.offset, 56u);
    EXPECT_EQ(data.declared_bytes, c.declared) << c.riff << " " << c.data;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
