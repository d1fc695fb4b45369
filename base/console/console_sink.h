// The console as print statements see it: one item at a time (the console makes its own
// room check and wrap) and the line end. The console sets itself as the sink at start-up.
#pragma once

#include <string_view>

namespace tunecut {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void put_item(std::string_view item) = 0;
  virtual void line_end() = 0;
};

// nullptr: console output goes nowhere (before start-up).
void set_console_sink(ConsoleSink* sink);

}  // namespace tunecut
