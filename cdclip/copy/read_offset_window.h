// A track's sectors as the read offset places them on the drive's stream: a read of track
// sectors becomes a read of the disc sectors that hold them, shifted by the offset, with
// silence where the shifted span leaves the program area (or a read of the lead-in and
// lead-out where the user allows it), and the C2 flags of each track sector.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cdclip/disc/sector_reader.h"

namespace tunecut::cdclip {

struct TrackWindow {
  std::int32_t first_sector = 0;  // of the track on the disc
  std::int32_t length_sectors = 0;
  // Samples (stereo frames); +N: the drive delivers the disc's samples N late, so track
  // sample p is read from the drive's stream at p + N.
  int read_offset_samples = 0;
  bool overread = false;  // read into the lead-in and the lead-out instead of silence
};

struct WindowRead {
  bool ok = true;
  std::string detail;               // why the read failed
  std::vector<bool> c2_flagged;     // per track sector read; empty without C2
  std::int64_t silent_samples = 0;  // samples outside the program area, given as silence
  bool overread_refused = false;    // the drive refused a read of the lead-in or lead-out
};

// Reads track sectors [first, first + count) (0-based within the track) into `audio`
// (count * 2352 bytes) through `reader`.
WindowRead read_window(SectorReader& reader, const TrackWindow& window, std::int32_t first,
                       std::int32_t count, std::span<std::uint8_t> audio);

// The disc sector where the drive's stream for track sector `index` begins.
std::int32_t disc_sector_of(const TrackWindow& window, std::int32_t index);

}  // namespace tunecut::cdclip
