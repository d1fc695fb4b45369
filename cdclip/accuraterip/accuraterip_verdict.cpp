// Matches a track's AccurateRip sums against the blocks of the database's answer.
#include "cdclip/accuraterip/accuraterip_verdict.h"

namespace tunecut::cdclip {

TrackVerdict verdict_for(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums) {
  using Kind = TrackVerdict::Kind;
  switch (answer.state) {
    case DatabaseState::off:
      return {Kind::off, 0};
    case DatabaseState::unreachable:
      return {Kind::unreachable, 0};
    case DatabaseState::not_in_database:
      return {Kind::not_in_database, 0};
    case DatabaseState::found:
      break;
  }
  int confidence = 0;
  for (const AnswerBlock& block : answer.blocks) {
    if (toc_index >= block.tracks.size()) continue;
    const AnswerTrack& entry = block.tracks[toc_index];
    if (entry.sum == sums.accuraterip_v1 || entry.sum == sums.accuraterip_v2)
      confidence += entry.confidence;
  }
  if (confidence == 0) return {Kind::no_match, 0};
  return {Kind::confidence, confidence};
}

std::string verdict_text(const TrackVerdict& verdict) {
  using Kind = TrackVerdict::Kind;
  switch (verdict.kind) {
    case Kind::off:
      return "AccurateRip: off";
    case Kind::unreachable:
      return "AccurateRip: unreachable";
    case Kind::not_in_database:
      return "AccurateRip: not in database";
    case Kind::no_match:
      return "AccurateRip: no match";
    case Kind::confidence:
      break;
  }
  return "AccurateRip: confidence " + std::to_string(verdict.confidence);
}

}  // namespace tunecut::cdclip
