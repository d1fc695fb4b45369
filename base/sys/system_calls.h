// The system calls that base/sys makes, as a table of function pointers that a test can
// replace for a scope, to make a call fail or stall in ways a real file cannot.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tunecut::sys {

struct SystemCalls {
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
};

// The table in force: the host's own calls unless a SystemCallsReplaced holds it.
SystemCalls& system_calls();

// Puts a stand-in table in force for its lifetime and the previous one back afterwards.
class SystemCallsReplaced {
 public:
  explicit SystemCallsReplaced(const SystemCalls& stand_in) : saved_(system_calls()) {
    system_calls() = stand_in;
  }
  ~SystemCallsReplaced() { system_calls() = saved_; }
  SystemCallsReplaced(const SystemCallsReplaced&) = delete;
  SystemCallsReplaced& operator=(const SystemCallsReplaced&) = delete;

 private:
  SystemCalls saved_;
};

}  // namespace tunecut::sys
