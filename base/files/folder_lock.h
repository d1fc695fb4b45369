// The working folder's lock: one run of the tool at a time per folder, since the track
// script's name is fixed and every run deletes it at its end.
#pragma once

namespace tunecut {

// Waits until no other run holds the current folder, then holds it until the program
// ends. Where the folder cannot be locked (no read access, a file system without locks),
// the run goes on unlocked, as before.
void hold_working_folder();

}  // namespace tunecut
