// The track script: eight fixed batch lines that log a track, run the extractor and log
// its failure. Written once per run, deleted at the end of every run.
#pragma once

#include <array>
#include <string_view>

namespace tunecut {

inline constexpr std::string_view track_script_name = "$$$tmp$$.bat";
inline constexpr std::string_view cleanup_command = "if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT";

extern const std::array<std::string_view, 8> track_script_lines;

void write_track_script();
void remove_track_script();

}  // namespace tunecut
