// System calls that an interrupting signal cut short are made again: the one retry rule.
#pragma once

#include <cerrno>

namespace tunecut::sys {

// Makes call() until it gives anything but -1 with errno EINTR, and gives that result.
// For calls that report failure as -1 and errno (read, write, open, waitpid, ...). Never
// for close(): its descriptor is gone after an interruption too.
template <typename Call>
auto retry_on_eintr(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// The same for calls that give 0 on success and an errno value on failure (the
// posix_spawn family, the pthread calls): made again while they give EINTR.
template <typename Call>
int retry_while_eintr_result(Call call) {
  int rc;
  do {
    rc = call();
  } while (rc == EINTR);
  return rc;
}

}  // namespace tunecut::sys
