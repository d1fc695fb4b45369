// The one write loop: EINTR retried, short writes continued, a write of 0 a failure, and
// SIGPIPE kept to this write so that a closed pipe is an ordinary failure.
#include <signal.h>
#include <time.h>

#include <cerrno>

#include "base/sys/retry.h"
#include "base/sys/system_calls.h"
#include "base/sys/write_all.h"

namespace tunecut::sys {
namespace {

WriteResult write_loop(int fd, std::string_view bytes) {
  WriteResult result;
  const auto write_call = system_calls().write;
  while (result.written < bytes.size()) {
    const std::string_view rest = bytes.substr(result.written);
    const ssize_t n = retry_on_eintr([&] { return write_call(fd, rest.data(), rest.size()); });
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) {
      result.error = ENOSPC;
      result.stalled = true;
      break;
    }
    result.written += static_cast<std::size_t>(n);
  }
  return result;
}

}  // namespace

WriteResult write_all(int fd, std::string_view bytes) {
  // SIGPIPE is blocked for the write and a SIGPIPE that it raises is taken back, so a
  // closed pipe is an ordinary failed write and the signal disposition stays untouched.
  sigset_t pipe_signal, old_mask, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  const WriteResult result = write_loop(fd, bytes);

  if (result.error == EPIPE && !was_pending) {
    struct timespec no_wait = {0, 0};
    retry_on_eintr([&] { return sigtimedwait(&pipe_signal, nullptr, &no_wait); });
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (!result.ok()) errno = result.error;
  return result;
}

}  // namespace tunecut::sys
