// Finding the terminal's answer to the cursor position query (ESC [ 6 n) among the bytes
// read from it.
#include <cstddef>

#include "base/console/terminal.h"

namespace tunecut {

std::optional<CursorPosition> parse_cursor_report(std::string_view bytes) {
  for (size_t start = bytes.find("\033["); start != std::string_view::npos;
       start = bytes.find("\033[", start + 1)) {
    int numbers[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (size_t i = start + 2; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c >= '0' && c <= '9' && numbers[index] < 10000) {
        numbers[index] = numbers[index] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else {
        if (c == 'R' && index == 1 && digits && numbers[0] > 0 && numbers[1] > 0)
          return CursorPosition{numbers[0], numbers[1]};
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace tunecut
