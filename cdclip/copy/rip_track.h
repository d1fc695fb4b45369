// Copies one audio track from a disc into its WAV file: the exact header, every sector in
// order, the CRC-32 of the audio, progress, and a stop between two reads.
#pragma once

#include <cstdint>
#include <functional>

#include "cdclip/copy/secure_copy.h"
#include "cdclip/disc/disc.h"
#include "cdclip/disc/track_sums.h"
#include "cdclip/output/copy_result.h"
#include "cdclip/output/progress.h"
#include "cdclip/output/track_file.h"

namespace tunecut::cdclip {

// The track `number` of the disc; a CdclipFailure when the disc has no such track or
// when it is a data track. Track 0 is hidden track one (hidden_track).
TrackSpan select_track(const Disc& disc, int number);

// The audio before track 1's index 1 as a track numbered 0, up to track 1; a CdclipFailure
// when the disc has none (track 1 starts at sector 0, or the image holds nothing before it).
TrackSpan hidden_track(const Disc& disc);

// Where `track` stands among the disc's audio tracks, for its AccurateRip sums.
TrackPlace track_place(const Disc& disc, const TrackSpan& track);

// Reads the whole track into `file` and finishes the file: a drive with the secure copy
// (copy_securely, with `options`), an image in one pass. Any sector that cannot be read,
// or that correction could fill in only with guessed samples, is a CdclipFailure; a
// nonzero `stop_signal()` is a CopyStopped. The caller discards the file on either.
CopyResult rip_track(Disc& disc, const TrackSpan& track, TrackFile& file, Progress& progress,
                     const std::function<int()>& stop_signal, const SecureOptions& options = {});

}  // namespace tunecut::cdclip
