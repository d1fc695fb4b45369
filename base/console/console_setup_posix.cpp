// The console's route for this process: the terminal on standard output, or the stream.
#include "base/console/console_setup.h"

namespace tunecut {

ConsoleSetup find_console_setup() {
  ConsoleSetup setup;
  setup.screen = open_screen_terminal(1);
  if (!setup.screen) setup.user_terminal = open_user_terminal();
  return setup;
}

}  // namespace tunecut
