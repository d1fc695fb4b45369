// What cdclip shows while it reads: a progress line on a terminal (track, bar, percentage,
// reading speed as a multiple of real time) and one final line with the track's CRC-32.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "cdclip/output/copy_result.h"

namespace tunecut::cdclip {

struct ProgressState {
  int track = 0;
  std::int64_t done_sectors = 0;
  std::int64_t total_sectors = 0;
  double elapsed_seconds = 0;
};

// Audio seconds read per second of reading; 0 before any time has passed.
double speed_multiple(std::int64_t sectors, double elapsed_seconds);

// Whether the moving line is drawn again: at most ten times a second, and always when the
// last sector is in, so that the line ends at 100%.
bool redraw_due(std::chrono::steady_clock::duration since_last_draw, std::int64_t done_sectors,
                std::int64_t total_sectors);

// 'Track 05 [##########----------]  50%   12.3x', the bar `bar_width` characters wide.
std::string progress_line(const ProgressState& state, int bar_width);

struct TrackDone {
  int track = 0;
  std::string wav_name;
  std::int64_t sectors = 0;
  CopyResult copy;      // its sums, test CRC-32 and reader are the line's
  std::string verdict;  // what the database said, e.g. 'AccurateRip: confidence 3'; or empty
  double elapsed_seconds = 0;
};

// 'Track 05: TRACK005.wav, 4500 sectors (1:00.00), CRC32 1A2B3C4D,
// AccurateRip v1 0A1B2C3D v2 4E5F6071, 12.3x', with 'test CRC32 XXXXXXXX', '3 sectors
// re-read', the verdict and the reader as further comma-separated fields before the speed
// when they are given.
std::string final_line(const TrackDone& done);

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void update(std::int64_t done_sectors) = 0;
  virtual void finish(const TrackDone& done) = 0;
};

// Progress on standard error: the moving line only when that is a terminal, the final
// line always.
std::unique_ptr<Progress> stderr_progress(int track, std::int64_t total_sectors);

}  // namespace tunecut::cdclip
