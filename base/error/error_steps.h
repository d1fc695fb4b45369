// Running the steps that services registered for a raised error and for the program's end.
#pragma once

namespace tunecut {

void run_error_steps();
void run_end_steps();
void clear_registered_steps();  // for tests that start the program afresh

}  // namespace tunecut
