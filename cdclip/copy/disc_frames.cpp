// Reads a disc image's frames at any place, a run of sectors of one track at a time.
#include "cdclip/copy/disc_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The audio track that holds disc sector `sector`; nullptr for none.
const TrackSpan* track_at(const std::vector<TrackSpan>& tracks, std::int64_t sector) {
  for (const TrackSpan& t : tracks)
    if (sector >= t.first_sector && sector < t.first_sector + t.length_sectors) return &t;
  return nullptr;
}

}  // namespace

FrameSource disc_frames(Disc& disc, const TrackSpan& track) {
  std::vector<TrackSpan> tracks;
  for (int n = disc.first_track(); n <= disc.last_track(); ++n)
    if (disc.has_track(n) && disc.track(n).is_audio) tracks.push_back(disc.track(n));
  return [&disc, tracks = std::move(tracks),
          start = std::int64_t{track.first_sector} * frames_per_sector](
             std::int64_t first, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), 0);
    const std::int64_t begin = start + first;  // disc frames [begin, end)
    const std::int64_t end = begin + static_cast<std::int64_t>(out.size() / frame_bytes);
    std::vector<std::uint8_t> buffer;
    for (std::int64_t sector = floor_div(begin, frames_per_sector);
         sector * frames_per_sector < end;) {
      const TrackSpan* holder = track_at(tracks, sector);
      if (!holder) {
        ++sector;
        continue;
      }
      const std::int64_t last = std::min<std::int64_t>(
          holder->first_sector + holder->length_sectors, floor_div(end - 1, frames_per_sector) + 1);
      const auto count = static_cast<std::int32_t>(last - sector);
      buffer.assign(sector_bytes(count), 0);
      const SectorsRead got = disc.read(*holder, static_cast<std::int32_t>(sector), count, buffer);
      // Frames of the sectors read that fall in [begin, end).
      const std::int64_t from = std::max(begin, sector * frames_per_sector);
      const std::int64_t to =
          std::min(end, (sector + std::clamp(got.sectors, 0, count)) * frames_per_sector);
      if (to > from)
        std::memcpy(out.data() + (from - begin) * frame_bytes,
                    buffer.data() + (from - sector * frames_per_sector) * frame_bytes,
                    static_cast<std::size_t>(to - from) * frame_bytes);
      sector = last;
    }
  };
}

}  // namespace tunecut::cdclip
