// The track loop: one run of the track script per table entry, in order, each waited for.
#pragma once

#include <string>
#include <string_view>

#include "tunecut/track_table.h"

namespace tunecut {

// The speed text: the speed as written, without its sign position ('4', '1E+07').
std::string speed_text(float speed);
// The track text: the last three characters of "000" and the entry without its sign
// position ('005', '234' for 1234, '2.5').
std::string track_text(float entry);
// "$$$TMP$$.bat TRACK005.wav 005 4"
std::string track_command(const std::string& track, const std::string& speed);

// Runs each track command with run (run_command unless a caller gives another).
using CommandRunner = void (*)(std::string_view command);
void run_track_loop(float speed, const TrackTable& table, CommandRunner run = nullptr);

}  // namespace tunecut
