// Formats cdclip's progress line and its final line, and says when the line is redrawn.
#include "cdclip/output/progress.h"

#include <algorithm>
#include <cstdio>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {

// Divides the sectors by the sectors in a second of audio, then by the time taken: 2250 sectors
// are 30 s, and read in 2.5 s they give 12. The guard keeps a zero or negative time out of the
// division.
double speed_multiple(std::int64_t sectors, double elapsed_seconds) {
  if (elapsed_seconds <= 0) return 0;
  // The cast comes first so that fractions of a second count: 4537 sectors are 60.49 s, not 60.
  return static_cast<double>(sectors) / sectors_per_second / elapsed_seconds;
}

bool redraw_due(std::chrono::steady_clock::duration since_last_draw, std::int64_t done_sectors,
                std::int64_t total_sectors) {
  // The count alone is enough, whatever the time, so a total of 0 or a count past the total is due
  // at once.
  return since_last_draw >= std::chrono::milliseconds(100) || done_sectors >= total_sectors;
}

std::string progress_line(const ProgressState& state, int bar_width) {
  // At least 1, because the total is a divisor below; an empty track shows 0%.
  const std::int64_t total = std::max<std::int64_t>(state.total_sectors, 1);
  // Keeps `filled` within 0 and `bar_width`, so neither string of the bar gets a negative length.
  // The speed uses the clamped count too.
  const std::int64_t done = std::clamp<std::int64_t>(state.done_sectors, 0, total);
  // Multiplied before dividing, and rounded down, so the last cell fills only when every sector is
  // in: 4499 of 4500 fills 9 cells of 10 and shows 99%.
  const int filled = static_cast<int>(done * bar_width / total);
  const int percent = static_cast<int>(done * 100 / total);
  char tail[64];
  std::snprintf(tail, sizeof tail, "] %3d%% %6.1fx", percent,
                speed_multiple(done, state.elapsed_seconds));
  char head[16];
  std::snprintf(head, sizeof head, "Track %02d [", state.track);
  return head + std::string(filled, '#') + std::string(bar_width - filled, '-') + tail;
}

std::string final_line(const TrackDone& done) {
  // Hundredths of a second, rounded down: 4537 sectors give 6049, which prints as 1 minute, 00
  // seconds and 49 hundredths.
  const std::int64_t centis = done.sectors * 100 / sectors_per_second;
  char head[512];
  std::snprintf(head, sizeof head,
                "Track %02d: %s, %lld sectors (%lld:%02lld.%02lld), CRC32 %08X, "
                "AccurateRip v1 %08X v2 %08X",
                done.track, done.wav_name.c_str(), static_cast<long long>(done.sectors),
                static_cast<long long>(centis / 6000), static_cast<long long>(centis / 100 % 60),
                static_cast<long long>(centis % 100), static_cast<unsigned>(done.copy.sums.crc32),
                static_cast<unsigned>(done.copy.sums.accuraterip_v1),
                static_cast<unsigned>(done.copy.sums.accuraterip_v2));
  std::string line = head;
  // Asks whether there was a second pass, not what it summed to, so a CRC-32 of 0 is still
  // printed.
  if (done.copy.test_crc32) {
    char test[32];
    std::snprintf(test, sizeof test, ", test CRC32 %08X",
                  static_cast<unsigned>(*done.copy.test_crc32));
    line += test;
  }
  if (const std::int32_t reread = done.copy.reread_sectors; reread > 0)
    line += ", " + std::to_string(reread) + (reread == 1 ? " sector" : " sectors") + " re-read";
  if (!done.verdict.empty()) line += ", " + done.verdict;
  if (!done.copy.reader.empty()) line += ", " + done.copy.reader;
  char speed[32];
  // Counts the track's own sectors, not `sectors_asked`, so second passes and re-reads do not
  // raise the speed.
  std::snprintf(speed, sizeof speed, ", %.1fx", speed_multiple(done.sectors, done.elapsed_seconds));
  return line + speed;
}

}  // namespace tunecut::cdclip
