// Where a disc's pregaps lie and which of its tracks opens a later session, as the log,
// the disc listing and the cue sheet of a rip tell them: from the disc's track spans, the
// pregaps that copies end with, and the gaps between the spans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

// Of a session's gap (disc/disc_addresses.h), the sectors that are the pregap of the track
// that opens the session; the rest are the last session's lead-out and this one's lead-in.
inline constexpr std::int32_t session_pregap_sectors = 150;

struct TrackGaps {
  TrackSpan span;
  // The track's pregap (its INDEX 00 up to INDEX 01), in two parts: the sectors at the end
  // of the track before (in that track's copy, when it is audio; for track 1, in the copy
  // of hidden track one), and those that no track holds (before track 1, between two
  // spans; of a session's gap, its own pregap and what lies beyond the gap).
  std::int32_t held_pregap = 0;
  std::int32_t silent_pregap = 0;
  int opens_session = 0;  // the session it opens, 2 or later; 0 for none
};

struct DiscGaps {
  std::vector<TrackGaps> tracks;  // every track of the disc, in order
  bool pregaps_known = true;      // Disc::pregaps_known()
  // The track numbered `number`; nullptr when there is none.
  const TrackGaps* find(int number) const;
};

// A data track opens the disc's second session when it follows the audio, no audio track
// follows it, and it starts at least a session's gap after the audio ends: an enhanced CD.
DiscGaps disc_gaps(const Disc& disc);

// The length of `toc`'s i-th track as its table gives it: up to the next track's start, or
// up to the lead-out; the last track of a session ends a session's gap before the next.
std::int32_t toc_track_length(const DiscToc& toc, const DiscGaps& gaps, std::size_t i);

// The track's pregap as the log and the listing show it: 'none', 'unknown' (the disc could
// not tell), or '95 (00:01:20), held 20, silent 75' with each part that it has.
std::string pregap_text(const DiscGaps& gaps, int number);

}  // namespace tunecut::cdclip
