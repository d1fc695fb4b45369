// CRC-32 by carry-less multiplication folding where the processor has it (16 bytes a step,
// four lanes at once; 32 bytes a step, eight lanes, with VPCLMULQDQ), by the table
// method, a byte a step, elsewhere and for the odd ends.
#include "cdclip/disc/crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CDCLIP_CRC_FOLDING 1
#endif

namespace tunecut::cdclip {

namespace {

// The remainder of every byte value, for the reflected polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> byte_table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

}  // namespace

std::uint32_t crc32_update_portable(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  std::uint32_t c = ~crc;
  for (const std::uint8_t byte : bytes) c = byte_table[(c ^ byte) & 0xff] ^ (c >> 8);
  return ~c;
}

#ifdef CDCLIP_CRC_FOLDING
namespace {

__attribute__((target("pclmul,sse4.1"))) inline __m128i load16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One folding step: the 128 bits of x carried 128 (k3k4) or 512 (k1k2) bits on, onto next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold16(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The last steps of a fold: the remaining whole 16-byte blocks of `data` onto x1, then 128
// bits to 64, to 32 (adding the 32 zero bits the CRC's definition appends), and the Barrett
// reduction to the 32-bit remainder.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t reduce(__m128i x1, const std::uint8_t* data,
                                                              std::size_t length) {
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  while (length >= 16) {
    x1 = fold16(x1, k3k4, load16(data));
    data += 16;
    length -= 16;
  }
  __m128i t = _mm_clmulepi64_si128(k3k4, x1, 0x01);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// Folds `length` bytes (a multiple of 16, at least 64) into the running remainder `state`
// (the CRC register before the final inversion). The constants are x^n mod P for the
// reflected polynomial 0xEDB88320: k1k2 carry 512 bits on, k3k4 128.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t fold(std::uint32_t state,
                                                            const std::uint8_t* data,
                                                            std::size_t length) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);

  __m128i x1 = _mm_xor_si128(load16(data), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load16(data + 16), x3 = load16(data + 32), x4 = load16(data + 48);
  data += 64;
  length -= 64;
  while (length >= 64) {
    x1 = fold16(x1, k1k2, load16(data));
    x2 = fold16(x2, k1k2, load16(data + 16));
    x3 = fold16(x3, k1k2, load16(data + 32));
    x4 = fold16(x4, k1k2, load16(data + 48));
    data += 64;
    length -= 64;
  }
  x1 = fold16(x1, k3k4, x2);
  x1 = fold16(x1, k3k4, x3);
  x1 = fold16(x1, k3k4, x4);
  return reduce(x1, data, length);
}

#define CDCLIP_WIDE_TARGET __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))

CDCLIP_WIDE_TARGET inline __m256i load32(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

CDCLIP_WIDE_TARGET inline __m256i fold32(__m256i x, __m256i k, __m256i next) {
  const __m256i lo = _mm256_clmulepi64_epi128(x, k, 0x00);
  const __m256i hi = _mm256_clmulepi64_epi128(x, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(lo, hi), next);
}

// The same fold two 16-byte blocks an instruction, eight blocks in flight: `length` a
// multiple of 16, at least 128. k1024 carries 1024 bits on, k256 256.
CDCLIP_WIDE_TARGET std::uint32_t fold_wide(std::uint32_t state, const std::uint8_t* data,
                                           std::size_t length) {
  const __m256i k1024 = _mm256_set_epi64x(0x14a7fe880, 0x1e88ef372, 0x14a7fe880, 0x1e88ef372);
  const __m256i k256 = _mm256_set_epi64x(0x15a546366, 0x0f1da05aa, 0x15a546366, 0x0f1da05aa);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);

  __m256i y1 = _mm256_xor_si256(load32(data),
                                _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(state))));
  __m256i y2 = load32(data + 32), y3 = load32(data + 64), y4 = load32(data + 96);
  data += 128;
  length -= 128;
  while (length >= 128) {
    y1 = fold32(y1, k1024, load32(data));
    y2 = fold32(y2, k1024, load32(data + 32));
    y3 = fold32(y3, k1024, load32(data + 64));
    y4 = fold32(y4, k1024, load32(data + 96));
    data += 128;
    length -= 128;
  }
  y1 = fold32(y1, k256, y2);
  y1 = fold32(y1, k256, y3);
  y1 = fold32(y1, k256, y4);
  const __m128i x1 = fold16(_mm256_castsi256_si128(y1), k3k4, _mm256_extracti128_si256(y1, 1));
  return reduce(x1, data, length);
}

bool has_folding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

bool has_wide_folding() {
  static const bool has =
      has_folding() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}

}  // namespace
#endif

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
#ifdef CDCLIP_CRC_FOLDING
  if (bytes.size() >= 128 && has_folding()) {
    const std::size_t middle = bytes.size() & ~std::size_t{15};
    crc = bytes.size() >= 256 && has_wide_folding() ? ~fold_wide(~crc, bytes.data(), middle)
                                                    : ~fold(~crc, bytes.data(), middle);
    return crc32_update_portable(crc, bytes.subspan(middle));
  }
#endif
  return crc32_update_portable(crc, bytes);
}

}  // namespace tunecut::cdclip
