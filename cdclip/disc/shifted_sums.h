// The AccurateRip sums of a track at every shift of its audio by up to a few thousand
// samples either way, as a copy with another read offset (or of another pressing) would
// give them. The v1 sum of the window one sample further on follows from the one before in
// constant time; v2 does not, but the same running product narrows it to the few shifts
// where it can match, whose sums are then taken whole.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

// The widest shift, in samples: the five sectors (less one sample) that the sums leave out at
// the disc's ends, so that any drive within it can still reach every sample they take.
inline constexpr int most_shift_samples = 2940;
// Sectors on each side of a track that hold the samples those shifts bring in.
inline constexpr std::int32_t shift_margin_sectors = 5;

// Fills `out` (a whole number of frames) with the frames of the track's stream from frame
// `first` on, counted from the track's first frame: negative before it, at the track's
// length and beyond after it. Asked only from -margin to length + margin.
using FrameSource = std::function<void(std::int64_t first, std::span<std::uint8_t> out)>;

// For each shift s from -margin to +margin (at index s + margin), the sum modulo 2^64 of
// word * position over the frames that the sums take, the track's frames taken from frame
// s on. Its low half is the v1 sum at that shift. Empty when the track is too short for
// the sums to take any frame.
std::vector<std::uint64_t> shifted_products(const TrackPlace& place, int margin,
                                            const FrameSource& frames);

// Whether the sums at a shift whose product is `product` can be `sum`: as v1 exactly; as v2
// only where the carries out of the low halves, fewer than the frames counted, bridge the
// difference (v2 = low + high - carries).
bool may_be_v1(std::uint64_t product, std::uint32_t sum);
bool may_be_v2(std::uint64_t product, std::uint32_t sum, const TrackPlace& place);

// The carries that v2 = `sum` takes at a shift whose product is `product`: at the shift
// that holds those sums they come near half the frames counted for loud audio, at another
// anywhere below the frames counted; how far from that half they are, for trying the likely
// shifts first (v2 only where may_be_v2).
std::int64_t v2_carry_distance(std::uint64_t product, std::uint32_t sum, const TrackPlace& place);

// The sums (CRC-32 included) of the track's frames taken from frame `shift` on.
Sums sums_at_shift(const TrackPlace& place, int shift, const FrameSource& frames);

}  // namespace tunecut::cdclip
