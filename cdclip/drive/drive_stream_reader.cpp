// Reads the drive's stream with READ CD (or past the cache with FUA), and splits a read with
// C2 pointers into its audio and its pointers.
#include "cdclip/drive/drive_stream_reader.h"

#include <cdio/mmc_cmds.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/fua_read.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t samples_per_sector = bytes_per_sector / frame_bytes;

}  // namespace

ReadStatus DriveStreamReader::read(std::int32_t first, std::int32_t count,
                                   std::span<std::uint8_t> audio, std::span<std::uint8_t> c2) {
  if (const std::string why = cutoff_.reason(); !why.empty())
    return {false, "sectors " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                       " not read: " + why};
  clear_library_message();
  // Outside the program area (the lead-in, the lead-out) the drive is read as it always is.
  const bool from_disc =
      fua_ && reads_from() != ReadFrom::anywhere && first >= 0 && first + count <= disc_sectors_;
  if (!(from_disc ? read_disc(first, count, audio, c2) : read_cd(first, count, audio, c2)))
    return {false, read_error(first, count)};
  return {};
}

bool DriveStreamReader::read_cd(std::int32_t first, std::int32_t count,
                                std::span<std::uint8_t> audio, std::span<std::uint8_t> c2) {
  asked_ += count;
  cache_.note_read(first, count);
  if (!c2_)
    return mmc_read_cd(cdio_, audio.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                       false, 0, 0, bytes_per_sector,
                       static_cast<std::uint32_t>(count)) == DRIVER_OP_SUCCESS;
  constexpr std::size_t block = bytes_per_sector + c2_bytes_per_sector;
  buffer_.resize(block * static_cast<std::size_t>(count));
  if (mmc_read_cd(cdio_, buffer_.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                  false, 1, 0, block, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
    return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* from = buffer_.data() + block * static_cast<std::size_t>(i);
    std::memcpy(audio.data() + sector_bytes(i), from, bytes_per_sector);
    std::memcpy(c2.data() + static_cast<std::size_t>(i) * c2_bytes_per_sector,
                from + bytes_per_sector, c2_bytes_per_sector);
  }
  return true;
}

bool DriveStreamReader::read_disc(std::int32_t first, std::int32_t count,
                                  std::span<std::uint8_t> audio, std::span<std::uint8_t> c2) {
  asked_ += count;
  cache_.note_read(first, count);
  if (!read_fua(cdio_, first, count, audio)) return false;
  if (!c2_) return true;
  if (reads_from() == ReadFrom::disc_audio) {
    std::fill(c2.begin(), c2.end(), 0);
    return true;
  }
  // The pointers come with a READ CD, which the drive may answer from its cache, or read
  // from the disc landing a little elsewhere: a sector's pointers count only where that
  // read holds the very audio that the read with FUA brought from the disc, at its place or
  // moved by up to a sector's samples (the pointers then moved with it). A sector it holds
  // nowhere is flagged throughout.
  again_.resize(sector_bytes(count));
  again_c2_.resize(static_cast<std::size_t>(count) * c2_bytes_per_sector);
  if (!read_cd(first, count, again_, again_c2_)) return false;
  const auto total = static_cast<std::int64_t>(sector_bytes(count));
  auto flagged = [&](std::int64_t byte) {
    return byte < 0 || byte >= total ||
           (again_c2_[static_cast<std::size_t>(byte / 8)] & (0x80 >> (byte % 8))) != 0;
  };
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(sector_bytes(i));
    const std::uint8_t* want = audio.data() + at;
    std::optional<std::int64_t> found;
    for (std::int64_t d = 0; d <= samples_per_sector && !found; ++d) {
      for (const std::int64_t from : {at + d * frame_bytes, at - d * frame_bytes}) {
        if (from >= 0 && from + bytes_per_sector <= total &&
            std::memcmp(again_.data() + from, want, bytes_per_sector) == 0) {
          found = from;
          break;
        }
      }
    }
    std::uint8_t* pointers = c2.data() + static_cast<std::size_t>(i) * c2_bytes_per_sector;
    std::fill_n(pointers, c2_bytes_per_sector, static_cast<std::uint8_t>(found ? 0x00 : 0xff));
    if (!found) continue;
    for (std::int64_t b = 0; b < static_cast<std::int64_t>(bytes_per_sector); ++b)
      if (flagged(*found + b)) pointers[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
  }
  return true;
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
