// A drive's pregaps, found from the Q sub-channel: for each audio track after the first,
// the run of sectors before its start (its INDEX 01, from the TOC) whose Q names it with
// INDEX 00. The search reads a few sectors' Q at a time through a seam, so it runs
// without a drive in the tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

// The Q of sectors as a drive reads them.
class QReads {
 public:
  virtual ~QReads() = default;
  // The formatted Q (q_bytes each) that the drive delivers with `count` sectors from
  // `first`, one after the other; nullopt when the drive refused or failed the read.
  virtual std::optional<std::vector<std::uint8_t>> read_q(std::int32_t first,
                                                          std::int32_t count) = 0;
};

struct DrivePregaps {
  bool known = false;    // false: the drive gave no usable Q, or the Q did not settle
  bool stopped = false;  // a stop signal cut the search short (nothing known)
  std::map<int, std::int32_t> sectors;  // track number: its pregap's sectors (none: no pregap)
};

// The pregaps of the audio tracks of `tracks` (in disc order) whose track before is an
// audio track ending where they start. A track's search begins with a read of the
// sectors right before its start; a pregap found there is looked for first at the common
// two seconds, then by halving the sectors between what the Q has shown. Frames that are
// no position or whose CRC fails are skipped, each frame counts for the sector its
// absolute time names (a drive's Q may lag its audio), a pregap frame must count down to
// the track's start, and a boundary holds only when the two sectors beside it and one
// more frame on each side say so (a side of one sector is read twice). When the first read is
// refused, or a track's Q contradicts itself or does not settle, nothing is known.
DrivePregaps find_drive_pregaps(const std::vector<TrackSpan>& tracks, QReads& reads,
                                const StopCheck& stop);

}  // namespace tunecut::cdclip
