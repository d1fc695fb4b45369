// The CRC-32 and the AccurateRip sums of a track, frame by frame.
#include "outside/cdclip/track_sums.h"

#include "outside/cdclip/crc32.h"

namespace tunecut::cdclip {
namespace {

// The frames of five sectors, left out at the disc's two ends.
constexpr std::uint64_t end_frames = std::uint64_t{5} * 588;

}  // namespace

TrackSums::TrackSums(const TrackPlace& place) {
  const auto total = static_cast<std::uint64_t>(place.total_frames > 0 ? place.total_frames : 0);
  first_counted_ = place.first_audio ? end_frames : 1;
  last_counted_ = place.last_audio ? (total > end_frames ? total - end_frames : 0) : total;
}

void TrackSums::add(std::span<const std::uint8_t> audio) {
  sums_.crc32 = crc32_update(sums_.crc32, audio);
  std::uint32_t v1 = sums_.accuraterip_v1;
  std::uint64_t v2 = v2_;
  const std::uint8_t* p = audio.data();
  for (std::size_t i = 0; i + 4 <= audio.size(); i += 4, ++position_) {
    if (position_ < first_counted_ || position_ > last_counted_) continue;
    // The left sample in the low half, as the bytes stand on the disc.
    const std::uint32_t word = static_cast<std::uint32_t>(p[i]) |
                               static_cast<std::uint32_t>(p[i + 1]) << 8 |
                               static_cast<std::uint32_t>(p[i + 2]) << 16 |
                               static_cast<std::uint32_t>(p[i + 3]) << 24;
    const std::uint64_t product = static_cast<std::uint64_t>(word) * (position_ & 0xFFFFFFFFu);
    v1 += static_cast<std::uint32_t>(product);
    v2 += (product & 0xFFFFFFFFu) + (product >> 32);
  }
  sums_.accuraterip_v1 = v1;
  v2_ = v2;
  sums_.accuraterip_v2 = static_cast<std::uint32_t>(v2);
}

}  // namespace tunecut::cdclip
