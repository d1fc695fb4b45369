// cdclip /offset: the drive's read offset, found from a disc that the AccurateRip database
// knows in one read of a few of its tracks, each with the margin that every offset within
// 2940 samples either way brings in; their sums at every offset, against every block of
// the disc's answer, and the offset that two or more of the tracks agree on.
#pragma once

#include <optional>

namespace tunecut::cdclip {

// Reads the drive that CDCLIP_DEVICE names (at `speed` where given) and writes what it
// found to standard output; a CdclipFailure with the reason when it finds no offset (a
// disc image, lookups off, a disc the database does not know, no offset that tracks agree
// on), a CopyStopped after a stop signal.
void find_drive_offset(std::optional<int> speed);

}  // namespace tunecut::cdclip
