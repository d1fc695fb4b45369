// The CRC-32 and the AccurateRip sums of a track, frame by frame; the products of the frames
// and their positions eight frames a step where the processor has AVX2.
#include "cdclip/disc/track_sums.h"

#include <algorithm>

#include "cdclip/disc/crc32.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CDCLIP_SUMS_AVX2 1
#endif

namespace tunecut::cdclip {
namespace {

// The frames of five sectors, left out at the disc's two ends.
constexpr std::uint64_t end_frames = std::uint64_t{5} * 588;

#ifdef CDCLIP_SUMS_AVX2
// Each 64-bit lane holds two frames, the earlier in its low half: the even frames are
// multiplied in place, the odd ones after a shift, each by its own lane of positions (of
// which the multiplication takes the low 32 bits). The products are added up whole in
// 64-bit lanes, whose low halves then hold the sums of the low halves, and their high
// halves apart.
__attribute__((target("avx2"))) ProductSums product_sums_avx2(std::span<const std::uint8_t> frames,
                                                              std::uint64_t position) {
  const std::size_t count = frames.size() / 4;
  const std::size_t whole = count & ~std::size_t{7};
  const auto p = static_cast<long long>(position);
  __m256i even = _mm256_set_epi64x(p + 6, p + 4, p + 2, p);
  __m256i odd = _mm256_set_epi64x(p + 7, p + 5, p + 3, p + 1);
  const __m256i step = _mm256_set1_epi64x(8);
  __m256i all = _mm256_setzero_si256(), high = _mm256_setzero_si256();
  const std::uint8_t* at = frames.data();
  for (std::size_t i = 0; i < whole; i += 8, at += 32) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i a = _mm256_mul_epu32(words, even);
    const __m256i b = _mm256_mul_epu32(_mm256_srli_epi64(words, 32), odd);
    all = _mm256_add_epi64(all, _mm256_add_epi64(a, b));
    high = _mm256_add_epi64(high,
                            _mm256_add_epi64(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)));
    even = _mm256_add_epi64(even, step);
    odd = _mm256_add_epi64(odd, step);
  }
  alignas(32) std::uint64_t lanes_all[4], lanes_high[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes_all), all);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes_high), high);
  ProductSums sums = product_sums_portable(frames.subspan(whole * 4), position + whole);
  for (int lane = 0; lane < 4; ++lane) {
    sums.low += static_cast<std::uint32_t>(lanes_all[lane]);
    sums.high += static_cast<std::uint32_t>(lanes_high[lane]);
    sums.whole += lanes_all[lane];
  }
  return sums;
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

ProductSums product_sums_portable(std::span<const std::uint8_t> frames, std::uint64_t position) {
  std::uint32_t low = 0, high = 0;
  std::uint64_t whole = 0;
  const std::uint8_t* p = frames.data();
  for (std::size_t i = 0; i + 4 <= frames.size(); i += 4, ++position) {
    // The left sample in the low half, as the bytes stand on the disc.
    const std::uint32_t word =
        static_cast<std::uint32_t>(p[i]) | static_cast<std::uint32_t>(p[i + 1]) << 8 |
        static_cast<std::uint32_t>(p[i + 2]) << 16 | static_cast<std::uint32_t>(p[i + 3]) << 24;
    const std::uint64_t product = static_cast<std::uint64_t>(word) * (position & 0xFFFFFFFFu);
    low += static_cast<std::uint32_t>(product);
    high += static_cast<std::uint32_t>(product >> 32);
    whole += product;
  }
  return {low, high, whole};
}

ProductSums product_sums(std::span<const std::uint8_t> frames, std::uint64_t position) {
#ifdef CDCLIP_SUMS_AVX2
  if (frames.size() >= 64 && has_avx2()) return product_sums_avx2(frames, position);
#endif
  return product_sums_portable(frames, position);
}

TrackSums::TrackSums(const TrackPlace& place) {
  const auto total = static_cast<std::uint64_t>(place.total_frames > 0 ? place.total_frames : 0);
  first_counted_ = place.first_audio ? end_frames : 1;
  last_counted_ = place.last_audio ? (total > end_frames ? total - end_frames : 0) : total;
}

void TrackSums::add(std::span<const std::uint8_t> audio) {
  sums_.crc32 = crc32_update(sums_.crc32, audio);
  // The frames of this piece that the AccurateRip sums take, from `from` to before `to`.
  const std::uint64_t frames = audio.size() / 4;
  const std::uint64_t from = std::max(position_, first_counted_);
  const std::uint64_t to = std::min(position_ + frames, last_counted_ + 1);
  if (from < to) {
    const ProductSums p =
        product_sums(audio.subspan((from - position_) * 4, (to - from) * 4), from);
    sums_.accuraterip_v1 += p.low;
    v2_ += static_cast<std::uint64_t>(p.low) + p.high;
    sums_.accuraterip_v2 = static_cast<std::uint32_t>(v2_);
  }
  position_ += frames;
}

}  // namespace tunecut::cdclip
