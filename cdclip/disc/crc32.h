// The CRC-32 of the track's audio (the checksum of zip and PNG), so two rips can be
// compared. Fast enough to cost little next to writing the file.
#pragma once

#include <cstdint>
#include <span>

namespace tunecut::cdclip {

// Continues `crc` (0 to start) over `bytes`.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The same with the plain table method only; the fast path is checked against it.
std::uint32_t crc32_update_portable(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace tunecut::cdclip
