// The start of a track's WAV file, as both copies write it: the header, sized for the
// track's audio, which must fit a WAV file.
#pragma once

#include <cstdint>

#include "cdclip/disc/disc.h"
#include "cdclip/output/track_file.h"

namespace tunecut::cdclip {

// Writes the header of `track`'s WAV file into `file` and gives the bytes of its audio; a
// CdclipFailure when the track is too long for a WAV file.
std::uint64_t start_wav_file(TrackFile& file, const TrackSpan& track);

}  // namespace tunecut::cdclip
