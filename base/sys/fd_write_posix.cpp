// Whole writes to a file descriptor, with EINTR retried and SIGPIPE kept to this write.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/sys/fd_write.h"

namespace tunecut {

bool write_fully(int fd, std::string_view bytes) {
  // SIGPIPE is blocked for the write and a SIGPIPE that it raises is taken back, so a
  // closed pipe is an ordinary failed write and the signal disposition stays untouched.
  sigset_t pipe_signal, old_mask, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }

  if (!ok && errno == EPIPE && !was_pending) {
    const int saved = errno;
    struct timespec no_wait = {0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
    errno = saved;
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return ok;
}

}  // namespace tunecut
