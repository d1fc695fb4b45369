// Reads the drive's stream with READ CD, and splits a read with C2 pointers into its audio
// and its pointers.
#include "cdclip/drive/drive_stream_reader.h"

#include <cdio/mmc_cmds.h>

#include <cstring>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/drive/cdio_messages.h"

namespace tunecut::cdclip {

ReadStatus DriveStreamReader::read(std::int32_t first, std::int32_t count,
                                   std::span<std::uint8_t> audio, std::span<std::uint8_t> c2) {
  if (const std::string why = cutoff_.reason(); !why.empty())
    return {false, "sectors " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                       " not read: " + why};
  asked_ += count;
  cache_.note_read(first, count);
  clear_library_message();
  if (!c2_) {
    if (mmc_read_cd(cdio_, audio.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                    false, 0, 0, bytes_per_sector,
                    static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
      return {false, read_error(first, count)};
    return {};
  }
  constexpr std::size_t block = bytes_per_sector + c2_bytes_per_sector;
  buffer_.resize(block * static_cast<std::size_t>(count));
  if (mmc_read_cd(cdio_, buffer_.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                  false, 1, 0, block, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
    return {false, read_error(first, count)};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* from = buffer_.data() + block * static_cast<std::size_t>(i);
    std::memcpy(audio.data() + sector_bytes(i), from, bytes_per_sector);
    std::memcpy(c2.data() + static_cast<std::size_t>(i) * c2_bytes_per_sector,
                from + bytes_per_sector, c2_bytes_per_sector);
  }
  return {};
}

void DriveStreamReader::defeat_cache(std::int32_t sector) {
  if (cutoff_.reached()) return;
  asked_ += cache_.defeat(sector);
}

std::string DriveStreamReader::read_error(std::int32_t first, std::int32_t count) {
  std::string text = "the drive could not read sectors " + std::to_string(first) + " to " +
                     std::to_string(first + count - 1);
  if (!last_library_message().empty()) text += ": " + last_library_message();
  return text;
}

}  // namespace tunecut::cdclip
