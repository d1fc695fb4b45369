// The console's byte rules on redirected standard output.
#include "base/console/stdout_route.h"

#include "base/console/screen_model.h"

namespace tunecut {

void stdout_put_byte(StdoutRoute& route, unsigned char byte, std::string& out) {
  if (route.held_prefix) {
    route.held_prefix = false;  // the 255 is dropped; this byte follows the rules below
  } else if (byte == 255) {
    route.held_prefix = true;
    return;
  }
  switch (byte) {
    case 0:
      return;
    case 10:
    case 13:
      out += "\r\n";
      route.column_count = 1;
      return;
    case 11:
    case 12:
      route.column_count = 1;
      break;
    case 9:
      // No cap at W as on the screen: from 75 the count goes to 81, since this route never wraps.
      route.column_count = (route.column_count + 7) / 8 * 8 + 1;
      break;
    default:
      ++route.column_count;
      break;
  }
  out += static_cast<char>(byte);
}

void stdout_line_end(StdoutRoute& route, std::string& out) {
  // A 255 left held would make a 255 that opens the next line be written instead of held.
  route.held_prefix = false;
  out += "\r\n";
  route.column_count = 1;
}

void stdout_put_item(StdoutRoute& route, std::string_view item, std::string& out) {
  // The count may pass W: at 101 of 80 the room left is -20, so any item, even an empty one,
  // starts a new line.
  if (needs_line_end(static_cast<int>(item.size()), route.columns, route.column_count))
    stdout_line_end(route, out);
  for (char c : item) stdout_put_byte(route, static_cast<unsigned char>(c), out);
}

}  // namespace tunecut
