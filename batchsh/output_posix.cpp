// Output to an open file descriptor: standard output, standard error, redirection files,
// written through the one write loop.
#include <unistd.h>

#include "base/sys/write_all.h"
#include "batchsh/fd_output_posix.h"

namespace tunecut::batchsh {

FdOutput::~FdOutput() {
  if (owned_) ::close(fd_);
}

// A write that takes nothing, a full disk and a reader that went away are failures alike;
// none ends the interpreter with a signal.
bool FdOutput::write(std::string_view bytes) { return sys::write_all(fd_, bytes).ok(); }

Output& standard_output() {
  static FdOutput out(1, false);
  return out;
}

Output& standard_error() {
  static FdOutput err(2, false);
  return err;
}

}  // namespace tunecut::batchsh
