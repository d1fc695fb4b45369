// A sector's position as its Q sub-channel gives it: READ CD's formatted Q (16 bytes)
// decoded, and kept only when it is a position (ADR 1) that its CRC confirms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tunecut::cdclip {

inline constexpr std::size_t q_bytes = 16;

struct QPosition {
  int track = 0;              // TNO; 0xAA in the lead-out
  int index = 0;              // 0 in a pregap
  std::int32_t relative = 0;  // frames: from INDEX 01 on, or down to it in a pregap
  std::int32_t sector = 0;    // the sector this Q belongs to (absolute time - 150)
};

// CRC-16 of the Q's first ten bytes (x^16 + x^12 + x^5 + 1, from 0), inverted as the
// disc holds it.
std::uint16_t q_crc(std::span<const std::uint8_t> ten_bytes);

// The position in `q` (at least q_bytes); nullopt for a Q of another kind (the MCN, an
// ISRC), one whose CRC does not fit, or one that is not BCD. A drive that gives no CRC
// (both bytes zero) gives frames that are taken unchecked: the search believes no single
// frame and checks each against where it was read.
std::optional<QPosition> decode_q_position(std::span<const std::uint8_t> q);

}  // namespace tunecut::cdclip
