// What the program does around every outside command: services register a step to run
// before it (the console hands over the screen) and after it (the numeric set-up with its
// NO87 notice, the console takes the screen back), in the order of registration.
#pragma once

#include "base/error/error.h"

namespace tunecut {

void register_command_handover(Step before, Step after);  // either may be nullptr
void hand_over_machine();                                 // before the command
void take_machine_back();                                 // after it, whether or not it could start
void clear_command_handover();                            // for tests that start afresh

}  // namespace tunecut
