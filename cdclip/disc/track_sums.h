// The checksums of a track's audio, kept up as the audio goes by: the CRC-32 of the bytes
// and the AccurateRip v1 and v2 sums, with which the database compares copies of a track.
#pragma once

#include <cstdint>
#include <span>

namespace tunecut::cdclip {

// Where the track stands on the disc, which decides the stretch AccurateRip sums: five
// sectors at the start of the first audio track and at the end of the last are left out,
// as drives with another read offset cannot all reach them.
struct TrackPlace {
  std::int64_t total_frames = 0;  // stereo frames (one 32-bit word each) in the track
  bool first_audio = false;
  bool last_audio = false;
};

struct Sums {
  std::uint32_t crc32 = 0;
  std::uint32_t accuraterip_v1 = 0;
  std::uint32_t accuraterip_v2 = 0;
};

// The sums, each modulo 2^32, of the low and of the high 32 bits of word * position over
// `frames` frames of audio (a whole number of frames), the first at 1-based `position`;
// positions count modulo 2^32. AccurateRip v1 is the low sum, v2 the two sums added.
// `whole` is the sum of the whole products modulo 2^64, whose low half is `low`.
struct ProductSums {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint64_t whole = 0;
};
ProductSums product_sums(std::span<const std::uint8_t> frames, std::uint64_t position);

// The same one frame at a time; the fast path is checked against it.
ProductSums product_sums_portable(std::span<const std::uint8_t> frames, std::uint64_t position);

class TrackSums {
 public:
  explicit TrackSums(const TrackPlace& place);
  // The next bytes of the track, in order, a whole number of frames.
  void add(std::span<const std::uint8_t> audio);
  Sums sums() const { return sums_; }

 private:
  std::uint64_t first_counted_ = 1;  // 1-based frame positions the AccurateRip sums take
  std::uint64_t last_counted_ = 0;
  std::uint64_t position_ = 1;
  std::uint64_t v2_ = 0;
  Sums sums_;
};

}  // namespace tunecut::cdclip
