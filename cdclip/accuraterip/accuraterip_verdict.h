// What the database says of one copied track: its sums matched against every block of
// the disc's answer, and the line cdclip shows for it.
#pragma once

#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_answer.h"
#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

struct TrackVerdict {
  enum class Kind { off, unreachable, not_in_database, no_match, confidence };
  Kind kind = Kind::off;
  int confidence = 0;  // for Kind::confidence: the confidences of the matching blocks, summed

  // Others read the same audio from this disc: the copy needs no second read to be trusted.
  bool is_verified() const { return kind == Kind::confidence && confidence >= 1; }
  bool operator==(const TrackVerdict&) const = default;
};

// The verdict for the track that stands at `toc_index` (from 0) in the disc's table of
// contents, which is its place in each block: it matches a block when its v1 or its v2
// sum is the block's sum there. Matches of no confidence at all are no match.
TrackVerdict verdict_for(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums);

// 'AccurateRip: confidence 3', 'AccurateRip: no match', 'AccurateRip: not in database',
// 'AccurateRip: unreachable' or 'AccurateRip: off'.
std::string verdict_text(const TrackVerdict& verdict);

}  // namespace tunecut::cdclip
