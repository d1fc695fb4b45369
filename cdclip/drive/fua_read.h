// Reads of CD audio that bypass the drive's cache: READ(12) with Force Unit Access, at
// 2352-byte blocks that MODE SELECT sets, on drives that take them.
#pragma once

#include <cdio/cdio.h>

#include <cstdint>
#include <span>

namespace tunecut::cdclip {

// Sets 2352-byte blocks and reads `trial_sector` with FUA: whether the drive takes such
// reads. When it does not, the drive's blocks are set back to 2048 bytes.
bool fua_reads_work(CdIo_t* cdio, lsn_t trial_sector);

// Reads `count` audio sectors from `first` into `audio` (count * 2352 bytes) with FUA, the
// blocks set by fua_reads_work; false when the drive refused.
bool read_fua(CdIo_t* cdio, lsn_t first, std::int32_t count, std::span<std::uint8_t> audio);

// Gives the drive its 2048-byte blocks back, as the system reads data with them.
void end_fua_reads(CdIo_t* cdio);

}  // namespace tunecut::cdclip
