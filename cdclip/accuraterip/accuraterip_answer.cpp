// Reads the database's answer, block by block, refusing anything that is not whole.
#include "cdclip/accuraterip/accuraterip_answer.h"

namespace tunecut::cdclip {
namespace {

// Turns the raw bytes into blocks, then keeps those whose id matches the disc asked for.
// parse_answer walks the bytes with one offset and checks the room left before it reads a head or
// its tracks; answer_for_disc filters what comes back. One bad block discards the whole answer,
// with the good blocks before it.
std::uint32_t little_endian_32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<std::vector<AnswerBlock>> parse_answer(std::span<const std::uint8_t> bytes) {
  std::vector<AnswerBlock> blocks;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < answer_head_bytes) return std::nullopt;
    const std::uint8_t* head = bytes.data() + at;
    AnswerBlock block;
    block.id.audio_tracks = head[0];
    block.id.id1 = little_endian_32(head + 1);
    block.id.id2 = little_endian_32(head + 5);
    block.id.cddb = little_endian_32(head + 9);
    at += answer_head_bytes;
    // The head's first byte sets how far to read: 2 tracks give 18 bytes, so such a block takes 31
    // in all.
    const std::size_t track_bytes = answer_track_bytes * head[0];
    // Subtracting from the size cannot wrap, since `at` never passes the end.
    if (head[0] == 0 || bytes.size() - at < track_bytes) return std::nullopt;
    for (const std::uint8_t* p = bytes.data() + at; p < bytes.data() + at + track_bytes;
         p += answer_track_bytes)
      block.tracks.push_back({p[0], little_endian_32(p + 1), little_endian_32(p + 5)});
    at += track_bytes;
    blocks.push_back(std::move(block));
  }
  if (blocks.empty()) return std::nullopt;
  return blocks;
}

DatabaseAnswer answer_for_disc(const AccurateRipId& id, std::span<const std::uint8_t> bytes) {
  DatabaseAnswer answer{DatabaseState::unreachable, {}};
  auto blocks = parse_answer(bytes);
  if (!blocks) return answer;
  for (AnswerBlock& block : *blocks)
    if (block.id == id) answer.blocks.push_back(std::move(block));
  if (!answer.blocks.empty()) answer.state = DatabaseState::found;
  return answer;
}

}  // namespace tunecut::cdclip
