// Decodes a formatted Q sub-channel frame into a sector's position.
#include "cdclip/drive/q_position.h"

namespace tunecut::cdclip {
namespace {

// Decodes raw Q bytes in stages and gives nullopt at the first stage that fails: the frame's kind
// and CRC, then the track, then the index and both times. from_bcd refuses a nibble above 9, so
// 0x25 gives 25 and 0x1A gives nothing.
std::optional<int> from_bcd(std::uint8_t b) {
  if ((b >> 4) > 9 || (b & 15) > 9) return std::nullopt;
  return (b >> 4) * 10 + (b & 15);
}

// Needs three bytes from at on. 00:02:16 gives (0 * 60 + 2) * 75 + 16 = 166 frames.
std::optional<std::int32_t> msf_frames(std::span<const std::uint8_t> q, std::size_t at) {
  const auto m = from_bcd(q[at]), s = from_bcd(q[at + 1]), f = from_bcd(q[at + 2]);
  if (!m || !s || !f || *s > 59 || *f > 74) return std::nullopt;
  return (*m * 60 + *s) * 75 + *f;
}

}  // namespace

std::uint16_t q_crc(std::span<const std::uint8_t> ten_bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : ten_bytes) {
    crc = static_cast<std::uint16_t>(crc ^ byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return static_cast<std::uint16_t>(~crc);
}

std::optional<QPosition> decode_q_position(std::span<const std::uint8_t> q) {
  if (q.size() < q_bytes || (q[0] & 0x0F) != 1) return std::nullopt;
  const unsigned given = static_cast<unsigned>(q[10] << 8 | q[11]);
  if (given != 0 && given != q_crc(q.first(10))) return std::nullopt;
  if (q[6] != 0) return std::nullopt;
  QPosition position;
  // Tested before from_bcd, which would refuse 0xAA as no BCD number.
  if (q[1] == 0xAA) {
    position.track = 0xAA;
  } else {
    const auto track = from_bcd(q[1]);
    if (!track || *track < 1) return std::nullopt;
    position.track = *track;
  }
  const auto index = from_bcd(q[2]);
  const auto relative = msf_frames(q, 3);
  const auto absolute = msf_frames(q, 7);
  if (!index || !relative || !absolute) return std::nullopt;
  position.index = *index;
  position.relative = *relative;
  // An absolute time of 166 frames is sector 16; times below 00:02:00 give negative sectors.
  position.sector = *absolute - 150;
  return position;
}

}  // namespace tunecut::cdclip
