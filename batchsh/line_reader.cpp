// Splitting the interpreter's standard input into lines.
#include "batchsh/line_reader.h"

namespace tunecut::batchsh {
namespace {

void drop_carriage_returns(std::string& line) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

// The bytes of buffer_ from start_ on are those not yet handed out.
bool LineReader::next(std::string& line) {
  for (;;) {
    const std::size_t end = buffer_.find('\n', start_);
    if (end != std::string::npos) {
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      drop_carriage_returns(line);
      return true;
    }
    // No LF is left, so only now are the handed-out bytes dropped, once for many lines.
    buffer_.erase(0, start_);
    start_ = 0;
    if (at_end_) {
      // A rest without LF is handed out once; the emptied buffer then gives false on each later
      // call.
      if (buffer_.empty()) return false;
      line.swap(buffer_);
      buffer_.clear();
      drop_carriage_returns(line);
      return true;
    }
    char chunk[4096];
    const ssize_t n = read_(chunk, sizeof chunk);
    if (n <= 0)
      at_end_ = true;
    else
      buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace tunecut::batchsh
