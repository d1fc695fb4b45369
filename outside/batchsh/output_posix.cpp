// Output to an open file descriptor: standard output, standard error, redirection files.
#include <unistd.h>

#include <cerrno>

#include "outside/batchsh/fd_output_posix.h"

namespace tunecut::batchsh {

FdOutput::~FdOutput() {
  if (owned_) ::close(fd_);
}

bool FdOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Output& standard_output() {
  static FdOutput out(1, false);
  return out;
}

Output& standard_error() {
  static FdOutput err(2, false);
  return err;
}

}  // namespace tunecut::batchsh
