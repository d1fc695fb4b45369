// Command-line parsing: "<speed> <tracks>" into the speed and the track table, or one of
// three reasons to stop.
#pragma once

#include <string>

#include "tunecut/track_table.h"

namespace tunecut {

enum class ParseResult { parsed, bad_command_line, illegal_speed, bad_track_list };

// Consumes text from the front; sets speed and appends to table. A list that would give
// more than the table's 255 entries is a bad track list: nothing is cut silently.
ParseResult parse_command_line(std::string& text, float& speed, TrackTable& table);

}  // namespace tunecut
