// What the database says of one copied track: its sums matched against every block of
// the disc's answer, at the copy's own place or, failing that, shifted as a copy of
// another pressing (or with another read offset) would be, and the line cdclip shows.
#pragma once

#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_answer.h"
#include "cdclip/disc/shifted_sums.h"
#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

struct TrackVerdict {
  enum class Kind { off, unreachable, not_in_database, no_match, confidence };
  Kind kind = Kind::off;
  int confidence = 0;  // for Kind::confidence: the confidences of the matching blocks, summed
  // Samples: the copy matched with its audio taken this far on (+) or back (-), as a copy of
  // another pressing; 0: at its own place.
  int offset = 0;

  // Others read the same audio from this disc: the copy needs no second read to be trusted.
  bool is_verified() const { return kind == Kind::confidence && confidence >= 1; }
  bool operator==(const TrackVerdict&) const = default;
};

// The verdict for the track that stands at `toc_index` (from 0) in the disc's table of
// contents, which is its place in each block: it matches a block when its v1 or its v2
// sum is the block's sum there. Matches of no confidence at all are no match.
TrackVerdict verdict_for(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums);

// A shift of the copy's audio at which blocks match.
struct ShiftMatch {
  int shift = 0;       // samples, as TrackVerdict::offset
  int confidence = 0;  // of the blocks that hold the sums at that shift, summed
  Sums sums;           // the whole sums at that shift
};

// Every shift within most_shift_samples of the track at `place` (its audio from `frames`)
// where some block's sum for it matches, nearest first: each block's sum tried at each shift
// through the running product, and the shifts it lets through summed whole, the likeliest
// first (v1 matches, then v2 by their carries) and at most 64 of them, so that audio alike
// at many shifts (silence, a steady tone) costs a bounded time.
std::vector<ShiftMatch> matches_at_shifts(const DatabaseAnswer& answer, std::size_t toc_index,
                                          const TrackPlace& place, const FrameSource& frames);

// The same as verdict_for above, and where that finds no match, the shift of
// matches_at_shifts with the most confidence (the nearest of equals).
TrackVerdict verdict_for(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums,
                         const TrackPlace& place, const FrameSource& frames);

// 'AccurateRip: confidence 3', 'AccurateRip: confidence 12 at offset -633 (another
// pressing)', 'AccurateRip: no match', 'AccurateRip: not in database',
// 'AccurateRip: unreachable' or 'AccurateRip: off'.
std::string verdict_text(const TrackVerdict& verdict);

}  // namespace tunecut::cdclip
