// The running product over every shift of a track, and the sums taken whole at one shift.
#include "cdclip/disc/shifted_sums.h"

#include <algorithm>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t end_frames = std::int64_t{5} * 588;  // left out at the disc's two ends
constexpr std::int64_t chunk_frames = std::int64_t{256} * 588;

std::uint64_t word_at(std::span<const std::uint8_t> bytes, std::int64_t frame) {
  const std::uint8_t* p = bytes.data() + frame * frame_bytes;
  return static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
         static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24;
}

// The 1-based positions that the sums take: [first, last].
struct Counted {
  std::int64_t first = 1, last = 0;
  std::int64_t frames() const { return last >= first ? last - first + 1 : 0; }
};

Counted counted(const TrackPlace& place) {
  return {place.first_audio ? end_frames : 1,
          place.last_audio ? place.total_frames - end_frames : place.total_frames};
}

}  // namespace

std::vector<std::uint64_t> shifted_products(const TrackPlace& place, int margin,
                                            const FrameSource& frames) {
  const Counted c = counted(place);
  if (c.frames() <= 0 || margin < 0) return {};
  // P(s) = sum over positions p in [a, b] of p * y[s + p - 1], y the stream counted from the
  // track's first frame; W(s) the plain sum of those words. One frame further on,
  //   P(s + 1) = P(s) - W(s) - (a - 1) y[s + a - 1] + b y[s + b]
  //   W(s + 1) = W(s) - y[s + a - 1] + y[s + b]
  // and one frame back
  //   P(s - 1) = P(s) + W(s) + a y[s + a - 2] - (b + 1) y[s + b - 1]
  //   W(s - 1) = W(s) + y[s + a - 2] - y[s + b - 1]
  // so only the frames within `margin` of the two ends of the counted span are needed
  // beyond the one pass over the span itself.
  const std::int64_t a = c.first, b = c.last;
  std::uint64_t product = 0, words = 0;
  std::vector<std::uint8_t> chunk;
  for (std::int64_t i = a - 1; i < b; i += chunk_frames) {
    const std::int64_t n = std::min(chunk_frames, b - i);
    chunk.resize(static_cast<std::size_t>(n) * frame_bytes);
    frames(i, chunk);
    product += product_sums(chunk, static_cast<std::uint64_t>(i + 1)).whole;
    for (std::int64_t k = 0; k < n; ++k) words += word_at(chunk, k);
  }
  // The frames y[a - 1 - margin, a - 1 + margin) and y[b - margin, b + margin).
  const std::int64_t m = margin;
  std::vector<std::uint8_t> head(static_cast<std::size_t>(2 * m) * frame_bytes);
  std::vector<std::uint8_t> tail(head.size());
  if (m > 0) {
    frames(a - 1 - m, head);
    frames(b - m, tail);
  }
  auto y_head = [&](std::int64_t index) { return word_at(head, index - (a - 1 - m)); };
  auto y_tail = [&](std::int64_t index) { return word_at(tail, index - (b - m)); };

  std::vector<std::uint64_t> out(static_cast<std::size_t>(2 * m + 1));
  const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
  out[static_cast<std::size_t>(m)] = product;
  std::uint64_t p = product, w = words;
  for (std::int64_t s = 0; s < m; ++s) {
    const std::uint64_t leaving = y_head(s + a - 1), coming = y_tail(s + b);
    p = p - w - (ua - 1) * leaving + ub * coming;
    w = w - leaving + coming;
    out[static_cast<std::size_t>(m + s + 1)] = p;
  }
  p = product, w = words;
  for (std::int64_t s = 0; s > -m; --s) {
    const std::uint64_t coming = y_head(s + a - 2), leaving = y_tail(s + b - 1);
    p = p + w + ua * coming - (ub + 1) * leaving;
    w = w + coming - leaving;
    out[static_cast<std::size_t>(m + s - 1)] = p;
  }
  return out;
}

bool may_be_v1(std::uint64_t product, std::uint32_t sum) {
  return static_cast<std::uint32_t>(product) == sum;
}

bool may_be_v2(std::uint64_t product, std::uint32_t sum, const TrackPlace& place) {
  // The whole sum is 2^32 (H + k) + low, H the sum of the high halves and k the carries
  // out of the low halves, 0 <= k < the frames counted; v2 = low + H = low + high - k.
  const auto low = static_cast<std::uint32_t>(product);
  const auto high = static_cast<std::uint32_t>(product >> 32);
  const std::uint32_t carries = low + high - sum;
  return static_cast<std::int64_t>(carries) < std::max<std::int64_t>(counted(place).frames(), 1);
}

std::int64_t v2_carry_distance(std::uint64_t product, std::uint32_t sum, const TrackPlace& place) {
  const auto low = static_cast<std::uint32_t>(product);
  const auto high = static_cast<std::uint32_t>(product >> 32);
  const std::int64_t carries = static_cast<std::uint32_t>(low + high - sum);
  const std::int64_t d = carries - counted(place).frames() / 2;
  return d < 0 ? -d : d;
}

Sums sums_at_shift(const TrackPlace& place, int shift, const FrameSource& frames) {
  TrackSums sums(place);
  std::vector<std::uint8_t> chunk;
  for (std::int64_t i = 0; i < place.total_frames; i += chunk_frames) {
    const std::int64_t n = std::min(chunk_frames, place.total_frames - i);
    chunk.resize(static_cast<std::size_t>(n) * frame_bytes);
    frames(shift + i, chunk);
    sums.add(chunk);
  }
  return sums.sums();
}

}  // namespace tunecut::cdclip
