// Direct output to standard output on POSIX: write(2) on descriptor 1.
#include <unistd.h>

#include <cerrno>

#include "base/program/direct_output.h"

namespace tunecut {

void write_direct(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tunecut
