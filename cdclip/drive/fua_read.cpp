// READ(12) with FUA of CD-DA, and the block length it needs.
#include "cdclip/drive/fua_read.h"

#include <cdio/mmc.h>

#include <vector>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

// Reads CD audio with raw MMC commands, which work only while the drive's block length equals an
// audio sector. fua_reads_work sets that length and tries one read; read_fua relies on it staying
// in force until end_fua_reads restores data blocks.
constexpr std::uint16_t data_block_bytes = 2048;

}  // namespace

bool read_fua(CdIo_t* cdio, lsn_t first, std::int32_t count, std::span<std::uint8_t> audio) {
  // The command writes count sectors straight into audio, so a short span is refused before
  // anything is sent.
  if (count <= 0 || audio.size() < sector_bytes(count)) return false;
  mmc_cdb_t cdb{};
  cdb.field[0] = CDIO_MMC_GPCMD_READ_12;
  cdb.field[1] = 0x08;  // FUA: from the medium, not from the cache
  const auto lba = static_cast<std::uint32_t>(first);
  const auto blocks = static_cast<std::uint32_t>(count);
  // Both fields are big-endian: a count of 300 (0x12C) fills bytes 6 to 9 with 00 00 01 2C.
  for (int i = 0; i < 4; ++i) {
    cdb.field[2 + i] = static_cast<std::uint8_t>(lba >> (24 - 8 * i));
    cdb.field[6 + i] = static_cast<std::uint8_t>(blocks >> (24 - 8 * i));
  }
  return mmc_run_cmd(cdio, mmc_timeout_ms, &cdb, SCSI_MMC_DATA_READ,
                     static_cast<unsigned>(sector_bytes(count)), audio.data()) == DRIVER_OP_SUCCESS;
}

bool fua_reads_work(CdIo_t* cdio, lsn_t trial_sector) {
  if (mmc_set_blocksize(cdio, static_cast<std::uint16_t>(bytes_per_sector)) != DRIVER_OP_SUCCESS)
    return false;
  std::vector<std::uint8_t> trial(bytes_per_sector);
  if (read_fua(cdio, trial_sector, 1, trial)) return true;
  end_fua_reads(cdio);
  return false;
}

void end_fua_reads(CdIo_t* cdio) { mmc_set_blocksize(cdio, data_block_bytes); }

}  // namespace tunecut::cdclip
