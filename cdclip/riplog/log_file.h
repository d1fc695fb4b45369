// cdclip.log on disk: where it goes, and records appended to it whole while the log is
// locked, so that the seals of two copies running at once chain as they were written.
#pragma once

#include <string>

namespace tunecut::cdclip {

// The log for a copy to `wav_name`: `setting` (CDCLIP_LOG) names it, '0' names none
// (empty result), unset or empty puts cdclip.log in the WAV file's folder.
std::string log_path_for(const char* setting, const std::string& wav_name);

// Appends to the log at `path` (made when missing) under an exclusive lock: first
// `disc_record` unless it describes the disc of the log's last disc record (or is empty),
// then `track_record` (unless empty), each sealed and in one write. A write that fails
// leaves the log as it was. Empty when all went; else why not, one line.
std::string append_to_log(const std::string& path, const std::string& disc_record,
                          const std::string& track_record);

// The log's whole text into `text`; empty when it was read, else why not.
std::string read_log(const std::string& path, std::string* text);

}  // namespace tunecut::cdclip
