// Reading a wait status: the exit status, or 128 + the ending signal.
#include "base/sys/wait_status.h"

#include <signal.h>
#include <sys/wait.h>

namespace tunecut::sys {

ChildStatus read_wait_status(int wait_status) {
  ChildStatus child;
  if (WIFEXITED(wait_status)) {
    child.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    const int signal_number = WTERMSIG(wait_status);
    child.status = 128 + signal_number;
    child.stopped_by_user = signal_number == SIGINT || signal_number == SIGQUIT;
  }
  return child;
}

}  // namespace tunecut::sys
