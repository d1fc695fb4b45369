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

}  // namespace tunecut::sys
