// The tests' scripted drive for the secure copy.
#include "testing/cdclip/fake_disc_reader.h"

#include <algorithm>
#include <cstring>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {

// Scripts a drive whose audio is computed from the byte address, so a test can get the expected
// bytes without a read. A read passes the range check, the cache and the try counts, then copies
// shifted and perhaps damaged audio. Command numbers and try counts last across calls, so the
// outcome of a read depends on those before it.
std::uint8_t FakeDiscReader::disc_byte(std::int64_t at) const {
  if (silent || at < 0 || at >= static_cast<std::int64_t>(sector_bytes(disc_sectors_))) return 0;
  std::uint64_t x = static_cast<std::uint64_t>(at) * 0x9e3779b97f4a7c15ULL;
  x ^= x >> 29;
  x *= 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::uint8_t>(x >> 56);
}

std::vector<std::uint8_t> FakeDiscReader::disc_audio(std::int32_t first, std::int32_t count) const {
  std::vector<std::uint8_t> out(sector_bytes(count));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] =
        disc_byte(static_cast<std::int64_t>(sector_bytes(first)) + static_cast<std::int64_t>(i));
  return out;
}

ReadStatus FakeDiscReader::read(std::int32_t first, std::int32_t count,
                                std::span<std::uint8_t> audio, std::span<std::uint8_t> c2_out) {
  const int command = commands++;
  asked += count;
  if (!overread_allowed && (first < 0 || first + count > disc_sectors_))
    return {false, "out of range"};
  bool all_cached = caches;
  // Only a full hit comes from the cache; one missing sector sends the whole command to the disc.
  for (std::int32_t s = first; s < first + count && all_cached; ++s)
    all_cached = cache_.contains(s);
  if (all_cached) {
    for (std::int32_t i = 0; i < count; ++i)
      std::memcpy(audio.data() + sector_bytes(i), cache_[first + i].data(), bytes_per_sector);
    // A cached sector may hold damaged bytes, yet its C2 bytes are zero, and its try count stays
    // as it was.
    if (c2) std::fill(c2_out.begin(), c2_out.end(), 0);
    return {};
  }
  // Every sector of the command counts one try; an unreadable one fails it.
  bool failed = false;
  std::vector<int> tries(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    tries[i] = ++reads_of_[first + i];
    const auto f = faults.find(first + i);
    if (f != faults.end() && f->second.fault == Fault::unreadable &&
        (f->second.tries == 0 || tries[i] <= f->second.tries))
      failed = true;
  }
  // The tries are already counted although nothing is copied or cached, so a sector with tries = 2
  // fails twice and can be read the third time.
  if (failed) return {false, "medium error"};
  // An offset of 2 and a slip of 3 make 5 frames, so a read of sector 0 begins with 5 frames of
  // silence from before the disc.
  const std::int64_t shift = (static_cast<std::int64_t>(read_offset_samples) +
                              (slips.contains(command) ? slips[command] : 0)) *
                             frame_bytes;
  if (c2) std::fill(c2_out.begin(), c2_out.end(), 0);
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t* to = audio.data() + sector_bytes(i);
    const std::int64_t base = static_cast<std::int64_t>(sector_bytes(first + i)) - shift;
    for (int b = 0; b < bytes_per_sector; ++b) to[b] = disc_byte(base + b);
    const auto f = faults.find(first + i);
    if (f != faults.end() && f->second.fault != Fault::unreadable) {
      const bool wrong = f->second.fault != Fault::wrong_first_reads || tries[i] <= f->second.tries;
      if (wrong) {
        // The random mask is odd and so never zero: 3 on the first try, 5 on the second. The other
        // faults repeat one mask, so their bad reads agree with each other.
        const auto flip = static_cast<std::uint8_t>(
            f->second.fault == Fault::wrong_random ? 2 * tries[i] + 1 : 0x5a);
        for (int b = 0; b < bytes_per_sector; b += 8) to[b] ^= flip;
        if (c2)
          for (int b = 0; b < c2_bytes_per_sector; ++b) c2_out[i * c2_bytes_per_sector + b] = 0x80;
      }
    }
    // The bytes are cached after the damage, so a repeated read confirms a bad one until the cache
    // is cleared.
    if (caches) cache_[first + i].assign(to, to + bytes_per_sector);
  }
  return {};
}

void FakeDiscReader::defeat_cache(std::int32_t) {
  ++cache_defeats;
  if (defeats) cache_.clear();
}

}  // namespace tunecut::cdclip
