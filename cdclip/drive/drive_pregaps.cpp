// Searches the Q sub-channel for the boundary between a track and the pregap of the next.
#include "cdclip/drive/drive_pregaps.h"

#include <algorithm>
#include <map>

#include "cdclip/drive/q_position.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int32_t window_sectors = 8;     // each read: a few sectors around a point
constexpr std::int32_t window_before = 3;      // of them before the point
constexpr std::int32_t most_lag_sectors = 10;  // a frame further from its read is no frame of it
constexpr std::int32_t common_pregap = 150;    // two seconds
constexpr int most_reads_per_track = 24;

enum class Outcome { settled, refused, unsettled, stopped };

class TrackSearch {
 public:
  TrackSearch(const TrackSpan& before, const TrackSpan& track, QReads& reads, const StopCheck& stop,
              bool& any_frame)
      : before_(before),
        track_(track),
        reads_(reads),
        stop_(stop),
        any_frame_(any_frame),
        low_(before.first_sector),
        high_(track.first_sector) {}

  Outcome run(std::int32_t* pregap) {
    bool hint_tried = false;
    for (int read = 0; read < most_reads_per_track; ++read) {
      std::int32_t point;
      if (read == 0 || high_ - low_ == 1) {
        point = high_;
      } else if (const std::int32_t hint = track_.first_sector - common_pregap;
                 !hint_tried && hint > low_ && hint < high_) {
        hint_tried = true;
        point = hint;
      } else {
        point = low_ + (high_ - low_) / 2;
      }
      if (stop_ && stop_()) return Outcome::stopped;
      const Outcome outcome = probe(point);
      if (outcome != Outcome::settled) return outcome;
      if (settled()) {
        *pregap = track_.first_sector - high_;
        return Outcome::settled;
      }
      if (!any_frame_ && read >= 2) return Outcome::unsettled;  // the drive's Q never fits
    }
    return Outcome::unsettled;
  }

 private:
  // Reads the Q around `point`; `settled` when the read was taken (whatever it showed).
  Outcome probe(std::int32_t point) {
    const std::int32_t end = track_.first_sector + track_.length_sectors;
    const std::int32_t first = std::max(before_.first_sector, point - window_before);
    const std::int32_t count = std::min(window_sectors, end - first);
    if (count <= 0) return Outcome::unsettled;
    const auto q = reads_.read_q(first, count);
    if (!q || q->size() < static_cast<std::size_t>(count) * q_bytes)
      return any_frame_ ? Outcome::settled : Outcome::refused;  // a read that failed shows nothing
    for (std::int32_t i = 0; i < count; ++i) {
      const auto position =
          decode_q_position(std::span(*q).subspan(static_cast<std::size_t>(i) * q_bytes, q_bytes));
      if (!position) continue;
      const std::int32_t at = position->sector;
      if (at < first - most_lag_sectors || at > first + count + most_lag_sectors) continue;
      any_frame_ = true;
      if (at < before_.first_sector || at >= track_.first_sector) continue;
      if (position->track == track_.number && position->index == 0) {
        const std::int32_t to_start = track_.first_sector - at;
        if (position->relative != to_start - 1 && position->relative != to_start) continue;
        ++gap_[at];
        ++gap_frames_;
      } else if (position->track == before_.number && position->index >= 1) {
        ++own_[at];
        ++own_frames_;
      }
    }
    if (!own_.empty() && !gap_.empty() && own_.rbegin()->first >= gap_.begin()->first)
      return Outcome::unsettled;  // the Q contradicts itself
    if (!own_.empty()) low_ = std::max(low_, own_.rbegin()->first);
    if (!gap_.empty()) high_ = std::min(high_, gap_.begin()->first);
    return Outcome::settled;
  }

  // The two sectors beside the boundary seen, and two frames at least on each side (the
  // start's own side is the TOC's): a side of one sector is read twice.
  bool settled() const {
    if (high_ - low_ != 1 || !own_.contains(low_) || own_frames_ < 2) return false;
    return high_ == track_.first_sector || (gap_.contains(high_) && gap_frames_ >= 2);
  }

  const TrackSpan& before_;
  const TrackSpan& track_;
  QReads& reads_;
  const StopCheck& stop_;
  bool& any_frame_;
  std::int32_t low_;   // the last sector known to be the track before's own
  std::int32_t high_;  // the first sector known to be in the pregap (the start: none yet)
  std::map<std::int32_t, int> own_, gap_;  // frames seen of each sector
  int own_frames_ = 0, gap_frames_ = 0;
};

}  // namespace

DrivePregaps find_drive_pregaps(const std::vector<TrackSpan>& tracks, QReads& reads,
                                const StopCheck& stop) {
  DrivePregaps found;
  bool any_frame = false;
  for (std::size_t i = 1; i < tracks.size(); ++i) {
    const TrackSpan& before = tracks[i - 1];
    const TrackSpan& track = tracks[i];
    if (!before.is_audio || !track.is_audio || before.length_sectors < 1 ||
        track.length_sectors < 1 ||
        before.first_sector + before.length_sectors != track.first_sector)
      continue;
    std::int32_t pregap = 0;
    switch (TrackSearch(before, track, reads, stop, any_frame).run(&pregap)) {
      case Outcome::settled:
        if (pregap > 0) found.sectors[track.number] = pregap;
        break;
      case Outcome::stopped:
        return {.known = false, .stopped = true, .sectors = {}};
      default:
        return {};
    }
  }
  found.known = true;
  return found;
}

}  // namespace tunecut::cdclip
