// The lines of the interpreter's standard input, one at a time, from a read call.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tunecut::batchsh {

// An LF ends a line and the CRs before it are dropped, so CR LF ends one too; a last line
// without an end still counts. The input ends at the first read that gives 0 or fails.
class LineReader {
 public:
  // Reads at most size bytes into bytes: how many came, 0 at the end, -1 on a failure.
  using ReadCall = std::function<ssize_t(char* bytes, std::size_t size)>;

  explicit LineReader(ReadCall read) : read_(std::move(read)) {}

  // The next line, without its end; false when the input has ended.
  bool next(std::string& line);

 private:
  ReadCall read_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool at_end_ = false;
};

}  // namespace tunecut::batchsh
