// The working folder's lock: one run of the tool at a time per folder, since the track
// script's name is fixed and every run deletes it at its end.
#pragma once

#include <signal.h>

namespace tunecut {

// Waits until no other run holds the current folder, then holds it until the program
// ends. A run that has to wait says so on standard error, once, with the other run's
// process id where the system tells it. One of stop_signals (the break keys) ends the
// wait: false, and the folder is not held. Where the folder cannot be locked (no read
// access, a file system without locks), the run goes on unlocked, as before: true.
bool hold_working_folder(const sigset_t& stop_signals);

}  // namespace tunecut
