// The scripted stand-in for write(2): answers from its script, counted.
#include "testing/scripted_write.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tunecut::testing {
namespace {

// Answers write calls from a list while a ScriptedWrite lives. The replacement is a static
// function without an object, so it finds its script through `current`. Instances nest: each keeps
// the one before it and puts it back when destroyed, so they must end in reverse order.
ScriptedWrite* current = nullptr;

}  // namespace

ScriptedWrite::ScriptedWrite(std::vector<long> answers)
    : answers_(std::move(answers)), outer_(current), replaced_({&ScriptedWrite::write}) {
  current = this;
}

ScriptedWrite::~ScriptedWrite() { current = outer_; }

ssize_t ScriptedWrite::write(int, const void* bytes, std::size_t count) {
  ScriptedWrite& self = *current;
  const std::size_t call = self.calls_++;
  if (call >= self.answers_.size() || call >= most_calls) {
    errno = EIO;
    return -1;
  }
  const long answer = self.answers_[call];
  if (answer < 0) {
    errno = static_cast<int>(-answer);
    return -1;
  }
  // An answer of 10 to a write of 4 bytes takes 4.
  const std::size_t n = std::min(static_cast<std::size_t>(answer), count);
  self.taken_.append(static_cast<const char*>(bytes), n);
  return static_cast<ssize_t>(n);
}

}  // namespace tunecut::testing
