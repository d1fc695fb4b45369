// Places and reads the far reads that push a drive's cache out, and keeps the runs of
// sectors that the drive may hold since the last of them.
#include "cdclip/drive/cache_defeat.h"

#include <algorithm>
#include <limits>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

// The reads after a defeat start no further than this before its sector (a re-read takes
// the sector before, the read offset a sector more, paranoia a few).
constexpr std::int32_t reach_before = 512;
// The far reads keep this far from the defeat's sector.
constexpr std::int32_t far_from_sector = 512;
// Of a run the drive read, a segment holds at most its last buffer's worth, and the drive
// may have read ahead past it. The far reads keep clear of that and of this much more (for
// a drive that tells of a smaller buffer than it has, or none). A far read inside what a
// segment holds is answered from it and pushes nothing out.
constexpr std::int32_t wide_held = 2048, wide_ahead = 128;
// On a disc too small for that, of the buffer's worth and a little, when the drive tells of
// a buffer that drives have; a drive that tells of none, or of less, may hold a whole run,
// and the far reads keep clear of all of it.
constexpr int plausible_buffer_kb = 512;
constexpr std::int32_t narrow_held = 64, whole_run = std::numeric_limits<std::int32_t>::max(),
                       narrow_ahead = 16;
// Sectors of one far read command; a run longer than this takes several in a row.
constexpr std::int32_t command_sectors = 24;

}  // namespace

void CacheDefeat::set_buffer_kb(int kb) {
  buffer_kb_ = std::max(kb, 0);
  buffer_ = kb <= 0 ? 0
                    : static_cast<std::int32_t>((std::int64_t{kb} * 1024 + bytes_per_sector - 1) /
                                                bytes_per_sector);
}

void CacheDefeat::note_read(std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  const std::int32_t end = first + count;
  // A read that starts inside a run or right after it continues it, as the drive sees it.
  for (Run& run : runs_) {
    if (run.own == in_defeat_ && first >= run.first && first <= run.end) {
      run.end = std::max(run.end, end);
      return;
    }
  }
  runs_.push_back({first, end, in_defeat_});
}

std::int32_t CacheDefeat::run_sectors() const {
  return std::max<std::int32_t>(1, (buffer_ + far_places) / far_places);  // B + 1 in all
}

std::vector<std::int32_t> CacheDefeat::places(std::int32_t sector, std::int32_t step,
                                              std::int32_t least_held,
                                              std::int32_t read_ahead) const {
  const std::int32_t length = run_sectors();
  // What the places keep clear of: the sector's surroundings, and what the drive may hold.
  std::vector<Run> kept{{sector - far_from_sector, sector + far_from_sector, false}};
  const std::int32_t held = std::max(buffer_, least_held);
  for (const Run& run : runs_) {
    if (run.own)
      kept.push_back({run.first, run.end + 1, true});
    else
      kept.push_back(
          {run.end - run.first > held ? run.end - held : run.first, run.end + read_ahead, false});
  }
  std::sort(kept.begin(), kept.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
  // The free stretches between them; a place leaves a sector free on either side.
  std::vector<Run> free;
  std::int32_t from = first_;
  for (const Run& k : kept) {
    if (k.first > from) free.push_back({from, k.first, false});
    from = std::max(from, k.end);
  }
  if (end_ > from) free.push_back({from, end_, false});
  std::vector<std::int32_t> out;
  for (std::size_t r = free.size(); r-- > 0;) {
    const auto& run = free[r];
    for (std::int32_t p = run.end - length - 1; p >= run.first + 1; p -= step) out.push_back(p);
  }
  return out;
}

std::int64_t CacheDefeat::defeat(std::int32_t sector) {
  // Nothing read since the last defeat reaches the sectors from `sector` on: the drive
  // holds nothing of them that it delivered before.
  const bool needed = std::any_of(runs_.begin(), runs_.end(), [&](const Run& run) {
    return !run.own && run.end > sector - reach_before;
  });
  if (!needed) return 0;
  const std::int32_t length = run_sectors();
  std::vector<std::int32_t> at = places(sector, length + 2, wide_held, wide_ahead);
  if (static_cast<int>(at.size()) < far_places)
    at = places(sector, length + 2, buffer_kb_ >= plausible_buffer_kb ? narrow_held : whole_run,
                narrow_ahead);
  const auto room = static_cast<std::int64_t>(at.size());
  // far_places spread over the room there is, then the others for any the drive refuses.
  if (room > far_places) {
    std::vector<std::int32_t> spread;
    std::vector<bool> taken(at.size(), false);
    for (int i = 0; i < far_places; ++i) {
      const auto k = static_cast<std::size_t>(i * room / far_places);
      spread.push_back(at[k]);
      taken[k] = true;
    }
    for (std::size_t k = 0; k < at.size(); ++k)
      if (!taken[k]) spread.push_back(at[k]);
    at = std::move(spread);
  }
  runs_.clear();
  in_defeat_ = true;
  std::int64_t read = 0;
  int done = 0;
  for (std::size_t i = 0; i < at.size() && done < far_places; ++i) {
    bool ok = true;
    for (std::int32_t s = 0; s < length && ok; s += command_sectors) {
      const std::int32_t n = std::min(command_sectors, length - s);
      ok = read_(at[i] + s, n);
      read += n;
      if (ok) note_read(at[i] + s, n);
    }
    if (ok) ++done;
  }
  in_defeat_ = false;
  if (done < far_places) failed_ = true;
  return read;
}

}  // namespace tunecut::cdclip
