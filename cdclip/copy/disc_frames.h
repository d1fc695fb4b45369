// A disc image's frames around one of its tracks, for the search of the track's sums at
// other pressings' offsets: the track's own, and those of its neighbours that a shift
// brings in, read again from the image as they stand.
#pragma once

#include "cdclip/disc/disc.h"
#include "cdclip/disc/shifted_sums.h"

namespace tunecut::cdclip {

// The frames of the disc counted from `track`'s first frame. Frames outside the disc's
// audio tracks, and any that cannot be read, are silence. `disc` outlives the result.
FrameSource disc_frames(Disc& disc, const TrackSpan& track);

}  // namespace tunecut::cdclip
