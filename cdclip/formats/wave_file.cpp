// Walks a RIFF WAVE file's chunks to its format and its data.
#include "cdclip/formats/wave_file.h"

#include <array>
#include <cstring>
#include <string>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The chunks looked at before the data chunk; a file with more is taken for a damaged one.
constexpr int most_chunks = 1000;

// The sub-format of a WAVE_FORMAT_EXTENSIBLE chunk that means integer PCM.
constexpr std::array<std::uint8_t, 16> pcm_sub_format = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void check_format(const std::string& name, const std::uint8_t* fmt, std::size_t size) {
  if (size < 16)
    fail("the WAVE file " + name + " has a format chunk of " + std::to_string(size) + " bytes");
  const std::uint16_t tag = le16(fmt);
  const std::uint16_t file_channels = le16(fmt + 2);
  const std::uint32_t rate = le32(fmt + 4);
  const std::uint32_t byte_rate = le32(fmt + 8);
  const std::uint16_t align = le16(fmt + 12);
  const std::uint16_t bits = le16(fmt + 14);
  bool is_pcm = tag == 1;
  if (tag == 0xFFFE && size >= 40)
    is_pcm = std::memcmp(fmt + 24, pcm_sub_format.data(), pcm_sub_format.size()) == 0 &&
             le16(fmt + 18) == bits_per_sample;
  if (!is_pcm)
    fail("the WAVE file " + name + " holds no PCM samples (format " + std::to_string(tag) +
         "); cdclip reads 44.1 kHz 16-bit stereo PCM");
  if (file_channels != channels || rate != sample_rate_hz || bits != bits_per_sample ||
      align != frame_bytes || byte_rate != sample_rate_hz * frame_bytes)
    fail("the WAVE file " + name + " holds " + std::to_string(rate) + " Hz " +
         std::to_string(bits) + "-bit audio of " + std::to_string(file_channels) +
         " channels; cdclip reads 44.1 kHz 16-bit stereo PCM");
}

bool is_unknown_size(std::uint32_t size) { return size == 0 || size == 0xFFFFFFFF; }

}  // namespace

WaveData find_wave_data(ImageBytes& file) {
  const std::string& name = file.name();
  std::array<std::uint8_t, 40> buffer{};
  if (file.read_at(0, std::span(buffer.data(), 12)) < 12 ||
      std::memcmp(buffer.data(), "RIFF", 4) != 0 || std::memcmp(buffer.data() + 8, "WAVE", 4) != 0)
    fail(name + " is no RIFF WAVE file");
  const std::uint32_t riff_size = le32(buffer.data() + 4);
  bool has_format = false;
  std::uint64_t offset = 12;
  for (int chunk = 0; chunk < most_chunks; ++chunk) {
    if (file.read_at(offset, std::span(buffer.data(), 8)) < 8) break;
    const std::uint32_t size = le32(buffer.data() + 4);
    if (std::memcmp(buffer.data(), "fmt ", 4) == 0) {
      const std::size_t wanted = std::min<std::size_t>(size, buffer.size());
      if (file.read_at(offset + 8, std::span(buffer.data(), wanted)) < wanted) break;
      check_format(name, buffer.data(), size);
      has_format = true;
    } else if (std::memcmp(buffer.data(), "data", 4) == 0) {
      if (!has_format) fail("the WAVE file " + name + " has no format chunk before its data");
      // A file written to a pipe says nothing of its sizes (0 or 0xFFFFFFFF in RIFF and
      // data alike): its data chunk, the last, runs to the end of the file.
      if (is_unknown_size(riff_size) && is_unknown_size(size))
        return {offset + 8, file.size() > offset + 8 ? file.size() - offset - 8 : 0};
      return {offset + 8, size};
    }
    offset += 8 + std::uint64_t{size} + (size & 1);  // chunks start on an even byte
  }
  fail("the WAVE file " + name + " has no data chunk");
}

}  // namespace tunecut::cdclip
