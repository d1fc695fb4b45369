// A pipe whose reader has gone, with SIGPIPE at its default action (which ends the
// program) for the helper's lifetime: a write to it must fail without a signal.
#pragma once

#include <signal.h>

namespace tunecut::testing {

class PipeWithoutReader {
 public:
  PipeWithoutReader();
  ~PipeWithoutReader();
  PipeWithoutReader(const PipeWithoutReader&) = delete;
  PipeWithoutReader& operator=(const PipeWithoutReader&) = delete;

  int write_end() const { return write_end_; }

 private:
  int write_end_ = -1;
  struct sigaction old_action_ {};
};

}  // namespace tunecut::testing
