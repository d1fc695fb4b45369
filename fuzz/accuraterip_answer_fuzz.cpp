// Fuzzes the reader of the AccurateRip database's answer. Input: the answer's bytes.
// Invariants: an accepted answer is one or more whole blocks that take up every byte,
// each block's fields are the bytes at their places, and the same bytes cut short by one
// are refused; the verdict of any track against it is a confidence of at least 1 or no
// match; an answer read for the disc of its first block keeps that block.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cdclip/accuraterip/accuraterip_answer.h"
#include "cdclip/accuraterip/accuraterip_verdict.h"

namespace {

std::uint32_t at_32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tunecut::cdclip;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto blocks = parse_answer(bytes);
  if (!blocks) return 0;
  if (blocks->empty()) std::abort();
  std::size_t at = 0;
  for (const AnswerBlock& block : *blocks) {
    if (block.tracks.empty() || block.tracks.size() != data[at]) std::abort();
    if (block.id.id1 != at_32(data + at + 1) || block.id.cddb != at_32(data + at + 9)) std::abort();
    at += answer_head_bytes;
    for (const AnswerTrack& track : block.tracks) {
      if (track.confidence != data[at] || track.sum != at_32(data + at + 1) ||
          track.sector_450_sum != at_32(data + at + 5))
        std::abort();
      at += answer_track_bytes;
    }
  }
  if (at != size || parse_answer(bytes.first(size - 1))) std::abort();

  const DatabaseAnswer answer = answer_for_disc(blocks->front().id, bytes);
  if (answer.state != DatabaseState::found || answer.blocks.empty()) std::abort();
  const AnswerTrack& first = answer.blocks.front().tracks.front();
  for (const Sums sums : {Sums{0, first.sum, 0}, Sums{0, 0, first.sum}, Sums{}}) {
    for (std::size_t index = 0; index < 100; ++index) {
      const TrackVerdict verdict = verdict_for(answer, index, sums);
      if (!(verdict.kind == TrackVerdict::Kind::no_match && verdict.confidence == 0) &&
          !(verdict.kind == TrackVerdict::Kind::confidence && verdict.confidence >= 1))
        std::abort();
    }
    // The first track's own sum matches it unless every block gives it no confidence.
    if (sums.accuraterip_v1 == first.sum && first.confidence > 0 &&
        !verdict_for(answer, 0, sums).is_verified())
      std::abort();
  }
  return 0;
}
