// What the console is started on: the screen (a terminal) or a file descriptor. start_console
// finds it from the process; tests start the console on a fake terminal or a pipe.
#pragma once

#include <memory>

#include "base/console/terminal.h"

namespace tunecut {

struct ConsoleSetup {
  std::unique_ptr<Terminal> screen;         // set: the route is the screen
  std::unique_ptr<Terminal> user_terminal;  // standard-output route: the user's terminal, if any
  int output_fd = 1;                        // where the standard-output route writes
};

// The setup of this process: the screen when standard output is a terminal that
// open_screen_terminal takes and this process is in its foreground, standard output
// otherwise.
ConsoleSetup find_console_setup();

// start_console on a given setup (the setup's terminals are the console's until reset).
void start_console_with(ConsoleSetup setup);

// Back to the state before start-up: no route, print output goes nowhere.
void reset_console();

}  // namespace tunecut
