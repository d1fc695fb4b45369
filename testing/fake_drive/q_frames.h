// The Q sub-channel of the fake disc's sectors, as READ CD's formatted Q gives them: the
// position (track, index, times) of each sector, now and then the catalog number or the
// track's ISRC in its place, with the CRC the disc holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "testing/fake_drive/drive_config.h"

namespace tunecut::testing {

inline constexpr std::size_t q_frame_bytes = 16;
using QFrame = std::array<std::uint8_t, q_frame_bytes>;

// A track's CONTROL nibble, in its TOC entry and its Q: data, pre-emphasis, copy permitted.
std::uint8_t track_control(const DriveConfig& config, const DiscTrack& track);

// CRC-16 of the Q's first ten bytes (x^16 + x^12 + x^5 + 1, from 0), inverted as on the disc.
std::uint16_t q_crc(std::span<const std::uint8_t> ten_bytes);

// The formatted Q of the disc's sector `lba` (sectors before the first track belong to its
// INDEX 00, those from the lead-out on to the lead-out track AAh): CONTROL/ADR, TNO and
// INDEX, the relative time (counting down to INDEX 01 in a pregap), a zero, the absolute
// time (lba + 150), all in BCD, then the CRC, most significant byte first, and four zeros.
// One sector in a hundred carries the disc's MCN (ADR 2) or its track's ISRC (ADR 3)
// instead, when there is one.
QFrame q_frame(const DriveConfig& config, std::int32_t lba);

}  // namespace tunecut::testing
