// The C2 check of a copy whose reads gave no C2 pointers (paranoia's corrected reads) on a
// drive that gives them: the track is read once more through the drive's plain reads with
// C2 pointers, and every sector they flag (with its neighbours, for a read that lands a
// little off) is read again, the cache defeated before each read, until a read with no flag
// on it holds the copy's own audio at its own place. A sector that never does is suspect:
// a sector flagged on every read is never verified.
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
  std::int32_t flagged = 0;            // track sectors the scan flagged, neighbours included
  std::vector<std::int32_t> suspects;  // of those, the ones no clean read confirmed
  bool ran_out_of_time = false;
  std::string first_fault;  // what the drive said at the first read it refused
};

// `reader` must give C2 pointers.
C2Check check_c2(SectorReader& reader, const TrackWindow& window, const CopySector& copy_sector,
                 const PassLimits& limits);

}  // namespace tunecut::cdclip
