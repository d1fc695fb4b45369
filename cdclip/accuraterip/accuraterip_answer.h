// The database's answer for one disc: a run of blocks, one for each pressing (or read
// offset) that others submitted. Each block is a 13-byte head (the track count, then id1,
// id2 and the CDDB id, 32-bit little-endian) and 9 bytes per track (the confidence, how
// many submitted that sum; the track's sum; the sum of its sector 450).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cdclip/accuraterip/accuraterip_id.h"

namespace tunecut::cdclip {

struct AnswerTrack {
  std::uint8_t confidence = 0;
  std::uint32_t sum = 0;
  std::uint32_t sector_450_sum = 0;
};

struct AnswerBlock {
  AccurateRipId id;  // its audio_tracks is the block's track count
  std::vector<AnswerTrack> tracks;
};

inline constexpr std::size_t answer_head_bytes = 13;
inline constexpr std::size_t answer_track_bytes = 9;

// What a lookup for the disc came to.
enum class DatabaseState {
  off,              // no lookup is made
  unreachable,      // no usable answer: no connection, an error, a broken answer
  not_in_database,  // the database does not know the disc
  found,            // blocks for the disc
};

struct DatabaseAnswer {
  DatabaseState state = DatabaseState::off;
  std::vector<AnswerBlock> blocks;  // when found
};

// The blocks of `bytes`; nullopt unless the bytes are one or more whole blocks, each of at
// least one track, and nothing else.
std::optional<std::vector<AnswerBlock>> parse_answer(std::span<const std::uint8_t> bytes);

// The database's file for the disc `id`, read: found with the blocks that name this disc;
// unreachable when the bytes are no whole answer or no block names the disc (another
// server's page, a cut-off transfer), as no answer came from the database.
DatabaseAnswer answer_for_disc(const AccurateRipId& id, std::span<const std::uint8_t> bytes);

}  // namespace tunecut::cdclip
