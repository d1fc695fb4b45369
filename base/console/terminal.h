// The terminal under the console's screen: the few controls the console needs (a scroll
// region, the terminal's own or made of deleted and inserted rows; cursor addressing and
// visibility, clearing, the cursor report). The console drives it; a real terminal stands
// behind PosixTerminal, a cell grid behind FakeTerminal.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/console/screen_model.h"

namespace tunecut {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The size in cells as the terminal gives it now.
  virtual int columns() = 0;
  virtual int rows() = 0;

  // The cursor position that the terminal reports when asked, or nullopt when it gives
  // no answer within a short time. Queued output goes out first.
  virtual std::optional<CursorPosition> report_cursor() = 0;

  // Whether the program may change the terminal's modes and clear it: false while it runs
  // in the background of a job-control shell.
  virtual bool in_foreground() { return true; }

  // Rows top to bottom (1-based, inclusive) become the scroll region: the terminal's own,
  // or the rows that scroll_up deletes and inserts on one without it. The cursor position
  // is unknown afterwards.
  virtual void set_scroll_region(int top, int bottom) = 0;
  virtual void reset_scroll_region() = 0;  // the whole screen
  // The scroll region moves up one row, a blank row at its bottom. The cursor position is
  // unknown afterwards.
  virtual void scroll_up() = 0;

  virtual void move_cursor(CursorPosition at) = 0;
  // The glyph of byte at the cursor; the cursor moves right one cell, except from the last
  // column, after which its position is unknown.
  virtual void put_glyph(unsigned char byte) = 0;
  virtual void clear_all() = 0;         // every cell blank, the cursor at row 1, column 1
  virtual void clear_to_row_end() = 0;  // from the cursor to the end of its row
  virtual void set_cursor_visible(bool visible) = 0;
  virtual void set_auto_wrap(bool on) = 0;
  virtual void reset_attributes() = 0;
  virtual void bell() = 0;

  // Everything queued goes to the terminal now.
  virtual void flush() = 0;
};

// The terminal on fd when it can be the console's screen: a terminal whose TERM can
// address the cursor and either set a scroll region or delete and insert rows, with at
// least two rows. nullptr otherwise.
std::unique_ptr<Terminal> open_screen_terminal(int fd);

// The user's terminal when standard output is not the screen, for its width and for
// clearing it: standard output itself when it is a terminal, else the controlling
// terminal. nullptr when there is none.
std::unique_ptr<Terminal> open_user_terminal();

// False only when fd is the program's controlling terminal and another process group is in
// its foreground: a change of its modes would stop the program (SIGTTOU), a read would too
// (SIGTTIN), and its screen belongs to another program.
bool terminal_in_foreground(int fd);

// A cursor report "ESC [ row ; column R" found in bytes read from a terminal.
std::optional<CursorPosition> parse_cursor_report(std::string_view bytes);

}  // namespace tunecut
