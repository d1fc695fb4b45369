// A child's start with posix_spawn and the wait for its end with waitpid.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/sys/child_process.h"
#include "base/sys/retry.h"

namespace tunecut::sys {
namespace {

// Gives 0 and the child's pid, or the errno of the failed start.
int spawn_child(const ChildStart& start, pid_t& pid) {
  posix_spawnattr_t attr;
  // The posix_spawn family gives the error number as its result, so rc is passed on and errno is
  // not read.
  if (int rc = ::posix_spawnattr_init(&attr); rc != 0) return rc;
  posix_spawn_file_actions_t actions;
  if (int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) {
    ::posix_spawnattr_destroy(&attr);
    return rc;
  }
  // The flags decide which attributes count: the default set applies in every start, the mask only
  // when one is given. Without POSIX_SPAWN_SETSIGMASK the child inherits the caller's mask.
  int flags = POSIX_SPAWN_SETSIGDEF;
  int rc = ::posix_spawnattr_setsigdefault(&attr, &start.default_signals);
  if (rc == 0 && start.signal_mask != nullptr) {
    rc = ::posix_spawnattr_setsigmask(&attr, start.signal_mask);
    flags |= POSIX_SPAWN_SETSIGMASK;
  }
  if (rc == 0) rc = ::posix_spawnattr_setflags(&attr, static_cast<short>(flags));
  if (rc == 0 && start.output_fd >= 0) {
    // The copy on descriptor 1 does not inherit close-on-exec, so output_fd itself may carry that
    // flag.
    rc = ::posix_spawn_file_actions_adddup2(&actions, start.output_fd, STDOUT_FILENO);
  }
  if (rc == 0) rc = ::posix_spawn(&pid, start.path, &actions, &attr, start.argv, start.envp);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

ChildEnd run_child(const ChildStart& start) {
  ChildEnd end;
  pid_t pid = -1;
  end.start_error = spawn_child(start, pid);
  if (end.start_error != 0) return end;
  int wait_status = 0;
  // Waiting for this pid alone leaves the caller's other children uncollected. Only a failure
  // other than an interruption gets past the retry and marks the child lost.
  if (retry_on_eintr([&] { return ::waitpid(pid, &wait_status, 0); }) < 0) {
    end.lost = true;
  } else {
    end.how = read_wait_status(wait_status);
  }
  return end;
}

}  // namespace tunecut::sys
