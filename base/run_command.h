// Running one command line through the command interpreter (COMSPEC, else the batchsh
// beside the program) and waiting for it. Raises 5 for a text over 124 characters or an
// interpreter that cannot be started, 7 when it cannot be started for lack of memory.
#pragma once

#include <string_view>

namespace tunecut {

void run_command(std::string_view text);

}  // namespace tunecut
