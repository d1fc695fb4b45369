// Matches a track's AccurateRip sums against the blocks of the database's answer.
#include "cdclip/accuraterip/accuraterip_verdict.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

namespace tunecut::cdclip {
namespace {

// Judges a track in two stages: the copy's own sums against every block and, only if that finds no
// match, its audio at other shifts. The shift search first filters with running products, which
// are cheap but only say that a sum may match, then computes whole sums for the survivors, for at
// most this many distinct shifts. Both stages add up confidences through the same function, so a
// match means the same in each.
constexpr std::size_t most_shifts_summed = 64;

// The confidence of the blocks whose sum for the track is v1 or v2 of `sums`.
int confidence_of(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums) {
  int confidence = 0;
  for (const AnswerBlock& block : answer.blocks) {
    // A block may list fewer tracks than the table of contents; it then says nothing of this
    // track, and its entries must not be indexed.
    if (toc_index >= block.tracks.size()) continue;
    const AnswerTrack& entry = block.tracks[toc_index];
    // One test for both versions, so a block counts once even if v1 and v2 are equal.
    if (entry.sum == sums.accuraterip_v1 || entry.sum == sums.accuraterip_v2)
      confidence += entry.confidence;
  }
  return confidence;
}

}  // namespace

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
  const int confidence = confidence_of(answer, toc_index, sums);
  // Zero means either that no sum matched or that only entries of confidence 0 did.
  if (confidence == 0) return {Kind::no_match, 0};
  return {Kind::confidence, confidence};
}

std::vector<ShiftMatch> matches_at_shifts(const DatabaseAnswer& answer, std::size_t toc_index,
                                          const TrackPlace& place, const FrameSource& frames) {
  if (answer.state != DatabaseState::found) return {};
  // Entry i belongs to shift i - most_shift_samples, so the entry at index most_shift_samples is
  // the copy's own place.
  const std::vector<std::uint64_t> products = shifted_products(place, most_shift_samples, frames);
  // (how likely it holds a block's sums, the lower the likelier; distance; shift)
  std::set<std::tuple<std::int64_t, int, int>> tries;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const int shift = static_cast<int>(i) - most_shift_samples;
    for (const AnswerBlock& block : answer.blocks) {
      // An entry of confidence 0 could never yield a match, yet would use up some of the limited
      // whole sums.
      if (toc_index >= block.tracks.size() || block.tracks[toc_index].confidence == 0) continue;
      const std::uint32_t sum = block.tracks[toc_index].sum;
      // Rank 0 is kept for v1; the 1 added for v2 puts even a carry distance of 0 behind every v1
      // candidate.
      if (may_be_v1(products[i], sum))
        tries.insert({0, std::abs(shift), shift});
      else if (may_be_v2(products[i], sum, place))
        tries.insert({1 + v2_carry_distance(products[i], sum, place), std::abs(shift), shift});
    }
  }
  std::set<int> summed;
  std::vector<ShiftMatch> matches;
  for (const auto& [likely, distance, shift] : tries) {
    // Blocks can propose the same shift at different ranks, such as (0, 633, -633) and (5, 633,
    // -633). Summing it once is enough, since confidence_of already goes through all the blocks.
    if (summed.contains(shift)) continue;
    if (summed.size() == most_shifts_summed) break;
    summed.insert(shift);
    const Sums sums = sums_at_shift(place, shift, frames);
    if (const int confidence = confidence_of(answer, toc_index, sums); confidence > 0)
      matches.push_back({shift, confidence, sums});
  }
  // The matches came in order of likelihood; callers get them by distance, and -5 before +5.
  std::sort(matches.begin(), matches.end(), [](const ShiftMatch& x, const ShiftMatch& y) {
    return std::pair(std::abs(x.shift), x.shift) < std::pair(std::abs(y.shift), y.shift);
  });
  return matches;
}

TrackVerdict verdict_for(const DatabaseAnswer& answer, std::size_t toc_index, const Sums& sums,
                         const TrackPlace& place, const FrameSource& frames) {
  const TrackVerdict own = verdict_for(answer, toc_index, sums);
  if (own.kind != TrackVerdict::Kind::no_match) return own;
  TrackVerdict best = own;
  // Shift 0 is the place already judged. The strict comparison keeps the first of equals, which is
  // the nearest only because the matches are sorted by distance.
  for (const ShiftMatch& match : matches_at_shifts(answer, toc_index, place, frames))
    if (match.shift != 0 && match.confidence > best.confidence)
      best = {TrackVerdict::Kind::confidence, match.confidence, match.shift};
  return best;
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
  std::string text = "AccurateRip: confidence " + std::to_string(verdict.confidence);
  // std::to_string writes a minus but no plus, so the plus is added here: "+2940", "-633".
  if (verdict.offset != 0)
    text += " at offset " + std::string(verdict.offset > 0 ? "+" : "") +
            std::to_string(verdict.offset) + " (another pressing)";
  return text;
}

}  // namespace tunecut::cdclip
