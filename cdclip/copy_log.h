// The log of one copy: the disc it read and how the copy ended, appended to cdclip.log
// (CDCLIP_LOG) when the copy is over. A log that cannot be written is a warning on
// standard error; the copy's outcome stays as it was.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cdclip/disc/disc.h"
#include "cdclip/output/progress.h"
#include "cdclip/riplog/rip_log.h"

namespace tunecut::cdclip {

class CopyLog {
 public:
  // `setting` is CDCLIP_LOG's value, or nullptr.
  CopyLog(const char* setting, int track, const std::string& wav_name);

  // The disc, once open: `device` as CDCLIP_DEVICE names it, the read offset as set or as
  // the drive offset list gives it (`from_drive_list`).
  void disc_opened(Disc& disc, const std::string& device, std::optional<int> read_offset_samples,
                   bool from_drive_list);
  void track_selected(const TrackSpan& track);
  void copy_started() { started_ = std::chrono::steady_clock::now(); }

  // Each writes the log once, and only after disc_opened.
  void verified(const TrackDone& done);
  void failed(const std::string& reason, std::int64_t suspect_sectors = 0);

 private:
  void write();

  std::string path_;  // empty: no log
  std::string disc_record_;
  LogTrack track_;
  std::optional<std::chrono::steady_clock::time_point> started_;
  bool written_ = false;
};

}  // namespace tunecut::cdclip
