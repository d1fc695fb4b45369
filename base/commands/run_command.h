// Running one command line through the command interpreter (COMSPEC, else the batchsh
// beside the program) and waiting for it. Raises 5 for a text over 124 characters or an
// interpreter that cannot be started, 7 when it cannot be started for lack of memory.
#pragma once

#include <string_view>

namespace tunecut {

class ProcessRunner;

void run_command(std::string_view text);

// The same, with the interpreter started by the given runner (tests give a fake one).
void run_command(std::string_view text, ProcessRunner& runner);

}  // namespace tunecut
