// A stand-in for write(2), in force for its lifetime, that plays a script of answers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/sys/system_calls.h"

namespace tunecut::testing {

// One answer a call: a positive number takes that many bytes (at most what was asked), 0
// takes nothing, a negative number fails with that errno (-EINTR, -EIO). Past the script
// every call fails with EIO, and so does every call after the 1000th, so that a loop that
// would go on for ever ends; calls() shows how often it called.
class ScriptedWrite {
 public:
  explicit ScriptedWrite(std::vector<long> answers);
  ~ScriptedWrite();
  ScriptedWrite(const ScriptedWrite&) = delete;
  ScriptedWrite& operator=(const ScriptedWrite&) = delete;

  std::size_t calls() const { return calls_; }
  const std::string& taken() const { return taken_; }  // the bytes the answers took

  static constexpr std::size_t most_calls = 1000;

 private:
  static ssize_t write(int fd, const void* bytes, std::size_t count);

  std::vector<long> answers_;
  std::size_t calls_ = 0;
  std::string taken_;
  ScriptedWrite* outer_;
  sys::SystemCallsReplaced replaced_;
};

}  // namespace tunecut::testing
