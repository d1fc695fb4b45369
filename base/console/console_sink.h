// The console as print statements see it: one item at a time (the console makes its own
// room check and wrap) and the line end. The console sets itself as the sink at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/console/print.h"

namespace tunecut {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void put_item(std::string_view item) = 0;
  virtual void line_end() = 0;
};

// nullptr: console output goes nowhere (before start-up).
void set_console_sink(ConsoleSink* sink);

// The print form of an integer: ' 5 ', '-12 ', ' 0 '.
std::string integer_print_form(std::int32_t value, IntegerWidth width);

}  // namespace tunecut
