// The tests' disc: audio from the image writer, faults where the test puts them.
#include "testing/cdclip/fake_disc.h"

#include <algorithm>

#include "cdclip/disc/cd_audio.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {

// Lays the tracks end to end from sector 0 and serves reads of generated audio. A read is first
// capped, then cut at the faults, and only what remains is filled.
FakeDisc::FakeDisc(std::vector<std::int32_t> track_sectors) {
  std::int32_t at = 0;
  for (std::size_t i = 0; i < track_sectors.size(); ++i) {
    tracks_.push_back({static_cast<int>(i) + 1, at, track_sectors[i], true});
    at += track_sectors[i];
  }
}

bool FakeDisc::set_speed(int speed) {
  speeds_set.push_back(speed);
  return true;
}

SectorsRead FakeDisc::read(const TrackSpan& track, std::int32_t sector, std::int32_t count,
                           std::span<std::uint8_t> out) {
  if (on_read) on_read(reads);
  ++reads;
  if (gives_nothing) return {};
  count = std::min(count, most_sectors_per_read);
  SectorsRead result{count, ReadFault::none, {}};
  // A match shortens the result, so a later fault counts only if it lies nearer. Reading 10
  // sectors from 100 with faults at 107 and 103 gives 3 sectors, in either order.
  for (const Fault& f : faults) {
    if (f.sector >= sector && f.sector < sector + result.sectors) {
      result = {f.sector - sector, f.fault, f.detail};
    }
  }
  fill_track_audio(track.number, sector_bytes(sector - track.first_sector),
                   out.first(sector_bytes(result.sectors)));
  return result;
}

}  // namespace tunecut::cdclip
