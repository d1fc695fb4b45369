// The console's route for this process: the terminal on standard output, or the stream.
#include "base/console/console_setup.h"

namespace tunecut {

ConsoleSetup find_console_setup() {
  ConsoleSetup setup;
  // In the background of a job-control shell the terminal's screen is another program's,
  // and asking it for the cursor would stop this one: the console writes lines, as on a
  // redirected standard output.
  if (terminal_in_foreground(1)) setup.screen = open_screen_terminal(1);
  if (!setup.screen) setup.user_terminal = open_user_terminal();
  return setup;
}

}  // namespace tunecut
