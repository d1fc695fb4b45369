// cdclip.log read back by the script that cdclip(1) shows for it, as a user would run it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tunecut::testing {

// The script run with /bin/sh in `folder`, over its cdclip.log: a row for each track record
// (number, CRC32, test CRC32, AccurateRip v1, AccurateRip v2, verdict, outcome; '-' for
// what the record does not hold). Throws std::runtime_error when the script fails.
std::vector<std::vector<std::string>> log_tracks_by_script(const std::filesystem::path& folder);

}  // namespace tunecut::testing
