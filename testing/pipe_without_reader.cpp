// The pipe without a reader: made, its reading end closed, SIGPIPE at its default.
#include "testing/pipe_without_reader.h"

#include <unistd.h>

#include <stdexcept>

namespace tunecut::testing {

PipeWithoutReader::PipeWithoutReader() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  ::close(fds[0]);
  write_end_ = fds[1];
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, &old_action_);
}

PipeWithoutReader::~PipeWithoutReader() {
  sigaction(SIGPIPE, &old_action_, nullptr);
  ::close(write_end_);
}

}  // namespace tunecut::testing
