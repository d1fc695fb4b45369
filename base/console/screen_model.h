// The screen as the console sees it: the console cursor with its deferred wrap, the text
// area of rows 1 to R-1 that scrolls, row R that never does. Pure: every operation takes
// the state and bytes and gives the new state and the screen actions to carry out.
#pragma once

#include <string_view>
#include <vector>

namespace tunecut {

struct CursorPosition {
  int row = 1;     // 1 to R
  int column = 1;  // 1 to W, or W+1 when the row is full (deferred wrap)
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

struct ScreenModel {
  int columns = 80;  // W
  int rows = 25;     // R; the text area is rows 1 to R-1
  CursorPosition cursor;
  bool held_prefix = false;        // a byte 255 waits for the byte after it
  bool fresh_row_pending = false;  // the start cursor stood on row R: scroll before first use
  bool screen_used = false;        // the console has touched the screen
  friend bool operator==(const ScreenModel&, const ScreenModel&) = default;
};

// What the screen must do. Rows and columns are 1-based screen positions.
struct ScreenAction {
  enum Kind {
    show,              // the glyph of byte at (row, column)
    scroll_text_area,  // rows 1 to R-1 up one row, a blank row at R-1; row R untouched
    clear_screen,      // every row blank, row R included
    clear_text_area,   // rows 1 to R-1 blank, row R untouched
    clear_row_rest,    // (row, column) to the end of that row blank
    bell,
  };
  Kind kind;
  int row = 0;
  int column = 0;
  unsigned char byte = 0;
  friend bool operator==(const ScreenAction&, const ScreenAction&) = default;
};
using ScreenActions = std::vector<ScreenAction>;

// The state at start-up for a screen of columns x rows whose cursor stands at start
// (clamped to the screen). A start on row R moves to row R-1 and scrolls once, just before
// the console first touches the screen, so output begins on a fresh row.
ScreenModel start_screen_model(int columns, int rows, CursorPosition start);

// One byte written to the screen: 13 ends the line, 255 is held as a prefix, every other
// byte is shown as a glyph (no bell, tab or line feed), after a line end when the row is full.
//
// The byte after a held 255: 255 shows one 255; 13 and 10 end the line; 7 rings the bell;
// 8 moves back one column and blanks that cell; 9 moves to the next tab stop (1, 9, 17...);
// 11 puts the cursor home; 12 blanks the text area and puts the cursor home; 21 blanks the
// row from the cursor on; 28, 29, 30, 31 move the cursor right, left, up, down within the
// text area. Any other byte shows nothing.
void screen_put_byte(ScreenModel& model, unsigned char byte, ScreenActions& actions);

// The line end: column 1 of the next row; on row R-1 the text area scrolls; from row R
// the cursor goes to row R-1 and the text area scrolls. A held 255 is taken by it.
void screen_line_end(ScreenModel& model, ScreenActions& actions);

// The room check of a print item: true when an item of length bytes must start on a new
// line because it does not fit in the rest of the row and the cursor is not in column 1.
bool needs_line_end(int length, int columns, int column);

// One print item: the room check, then its bytes.
void screen_put_item(ScreenModel& model, std::string_view item, ScreenActions& actions);

// The whole screen blank, row R included; the cursor at row 1, column 1.
void screen_clear(ScreenModel& model, ScreenActions& actions);

// The first use of the screen (bytes, a line end, clearing or handing the screen over):
// the pending scroll of a start on row R is made now.
void screen_touch(ScreenModel& model, ScreenActions& actions);

// After an outside command: the cursor where the command left it (clamped to the screen),
// with no adjustment for row R.
void screen_reclaim(ScreenModel& model, CursorPosition where);

}  // namespace tunecut
