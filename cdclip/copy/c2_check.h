// The third read of a copy made with paranoia's corrected reads, whose two passes agree
// but may have read a sector wrong alike (paranoia's reads give no C2 pointers, and a sector
// that reads wrong on its first reads is wrong in both): the track is read once more through
// the drive's plain reads, with C2 pointers where the drive gives them, each read matched
// against the copy at the place it landed. Every sector they flag or that does not hold the
// copy's audio (with its neighbours, for a read that lands a little off) is read again, the
// cache defeated before each read, until a read with no flag on it holds the copy's own audio
// at its own place. A sector that never does is suspect: a sector flagged on every read, or
// read otherwise than the copy has it, is never verified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdclip/copy/read_alignment.h"
#include "cdclip/copy/read_offset_window.h"
#include "cdclip/copy/secure_read.h"
#include "cdclip/disc/sector_reader.h"

namespace tunecut::cdclip {

struct C2Check {
  std::int32_t flagged = 0;            // track sectors the scan doubted, neighbours included
  std::vector<std::int32_t> suspects;  // of those, the ones no clean read confirmed
  bool ran_out_of_time = false;
  std::string first_fault;  // what the drive said at the first read it refused
};

// `reader`: the drive's plain reads, with or without C2 pointers.
C2Check check_c2(SectorReader& reader, const TrackWindow& window, const CopySector& copy_sector,
                 const PassLimits& limits);

}  // namespace tunecut::cdclip
