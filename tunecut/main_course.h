// The tool's main course: the error trap, the command tail, the help text or the parse,
// the track script, the track loop, and the finish sequence that ends every run.
#pragma once

#include <string>

#include "tunecut/track_table.h"

namespace tunecut {

// The driver's state, one for the run.
struct DriverState {
  std::string command_text;
  float speed = 0;
  TrackTable table;
};

[[noreturn]] void main_course();
[[noreturn]] void report_error();
[[noreturn]] void run_finish_sequence();

}  // namespace tunecut
