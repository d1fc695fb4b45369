// What a child's wait status says: its exit status, or 128 + the signal that ended it,
// and whether the user stopped it from the keyboard.
#pragma once

namespace tunecut::sys {

struct ChildStatus {
  // 0 to 255: the child's exit status; 128 + N when signal N ended it.
  int status = 0;
  // A break signal (SIGINT or SIGQUIT) ended it: the user stopped it from the keyboard.
  bool stopped_by_user = false;
};

// Reads a status that waitpid gave for a child that has ended.
ChildStatus read_wait_status(int wait_status);

}  // namespace tunecut::sys
