// The console when standard output is not the screen: a byte stream with CR LF line ends
// and a column count for the room check. Pure: gives the bytes to write.
#pragma once

#include <string>
#include <string_view>

namespace tunecut {

struct StdoutRoute {
  int columns = 80;          // W, the width of the user's screen, for the room check
  int column_count = 1;      // the 1-based column, counted from the last line end
  bool held_prefix = false;  // a byte 255 waits; it is dropped, the byte after it written
  friend bool operator==(const StdoutRoute&, const StdoutRoute&) = default;
};

// One byte: 13 and 10 become CR LF, 0 is not written, 255 is held; 9 moves the count to
// the next tab stop (1, 9, 17...), 11 and 12 set it to 1. Appends to out what is written.
void stdout_put_byte(StdoutRoute& route, unsigned char byte, std::string& out);

// The line end: CR LF.
void stdout_line_end(StdoutRoute& route, std::string& out);

// One print item: the room check against the column count, then its bytes. Lines are
// never wrapped on this route.
void stdout_put_item(StdoutRoute& route, std::string_view item, std::string& out);

}  // namespace tunecut
