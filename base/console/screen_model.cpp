// The console's screen rules: deferred wrap, line end, scrolling of the text area, clearing
// and the byte-255 pairs, as state transitions that list the screen actions they need.
#include "base/console/screen_model.h"

#include <algorithm>

namespace tunecut {
namespace {

CursorPosition clamp_to_screen(const ScreenModel& model, CursorPosition where) {
  return {std::clamp(where.row, 1, model.rows), std::clamp(where.column, 1, model.columns)};
}

// The wrap left open by a full row is made here, just before the next glyph: with W=10, a byte at
// (2,11) lands on (3,1) and leaves the cursor at (3,2).
void show_glyph(ScreenModel& model, unsigned char byte, ScreenActions& actions) {
  if (model.cursor.column > model.columns) screen_line_end(model, actions);
  actions.push_back({ScreenAction::show, model.cursor.row, model.cursor.column, byte});
  ++model.cursor.column;  // after column W it is W+1: the row is full
}

// The byte after a held 255.
void carry_out_pair(ScreenModel& model, unsigned char byte, ScreenActions& actions) {
  CursorPosition& cursor = model.cursor;
  const int bottom = std::max(cursor.row, model.rows - 1);  // row R stays where it is
  switch (byte) {
    case 255:
      show_glyph(model, 255, actions);
      break;
    case 13:
    case 10:
      screen_line_end(model, actions);
      break;
    case 7:
      actions.push_back({ScreenAction::bell});
      break;
    case 8:
      if (cursor.column > 1) {
        --cursor.column;
        actions.push_back({ScreenAction::show, cursor.row, cursor.column, ' '});
      }
      break;
    case 9:
      // Integer division finds the stop: column 8 gives 15/8*8+1 = 9, column 9 gives 17. The cap
      // at W+1 leaves the row full, so the next glyph wraps.
      cursor.column = std::min((cursor.column + 7) / 8 * 8 + 1, model.columns + 1);
      break;
    case 11:
      cursor = {1, 1};
      break;
    case 12:
      actions.push_back({ScreenAction::clear_text_area});
      cursor = {1, 1};
      break;
    case 21:
      if (cursor.column <= model.columns)
        actions.push_back({ScreenAction::clear_row_rest, cursor.row, cursor.column});
      break;
    case 28:
      cursor.column = std::min(cursor.column + 1, model.columns);
      break;
    case 29:
      cursor.column = std::clamp(cursor.column - 1, 1, model.columns);
      break;
    case 30:
      cursor.row = std::max(cursor.row - 1, 1);
      break;
    case 31:
      cursor.row = std::min(cursor.row + 1, bottom);
      break;
    default:
      break;  // a pair that shows nothing
  }
}

}  // namespace

ScreenModel start_screen_model(int columns, int rows, CursorPosition start) {
  ScreenModel model;
  model.columns = columns;
  model.rows = rows;
  model.cursor = clamp_to_screen(model, start);
  // Tested after the clamp, so a start below the screen counts as row R too: (40,99) on 10 by 5
  // becomes (5,10), then (4,10). With no action list here, the scroll is only noted.
  if (model.cursor.row == rows) {
    model.cursor.row = rows - 1;
    model.fresh_row_pending = true;
  }
  return model;
}

void screen_touch(ScreenModel& model, ScreenActions& actions) {
  model.screen_used = true;
  // Nested calls, such as a byte that wraps through screen_line_end, find the flag already down,
  // so the scroll is listed once.
  if (model.fresh_row_pending) {
    model.fresh_row_pending = false;
    actions.push_back({ScreenAction::scroll_text_area});
  }
}

void screen_put_byte(ScreenModel& model, unsigned char byte, ScreenActions& actions) {
  screen_touch(model, actions);
  if (model.held_prefix) {
    model.held_prefix = false;
    carry_out_pair(model, byte, actions);
  } else if (byte == 255) {
    model.held_prefix = true;
  } else if (byte == 13) {
    screen_line_end(model, actions);
  } else {
    show_glyph(model, byte, actions);
  }
}

void screen_line_end(ScreenModel& model, ScreenActions& actions) {
  screen_touch(model, actions);
  model.held_prefix = false;
  CursorPosition& cursor = model.cursor;
  cursor.column = 1;
  // Moving R to R-1 first makes the next test true as well, so a line end never steps into row R.
  if (cursor.row == model.rows) cursor.row = model.rows - 1;
  if (cursor.row == model.rows - 1)
    actions.push_back({ScreenAction::scroll_text_area});
  else
    ++cursor.row;
}

bool needs_line_end(int length, int columns, int column) {
  const int before = column - 1;
  // At column 75 of 80, before is 74 and 6 cells remain: 6 bytes fit, 7 do not. In column 1 a new
  // line would gain no room, so even an oversized item stays.
  return before > 0 && length > columns - before;
}

void screen_put_item(ScreenModel& model, std::string_view item, ScreenActions& actions) {
  // The length counts bytes, both bytes of a 255 pair included. A 255 held from the item before is
  // lost if the check ends the line; otherwise it pairs with this item's first byte.
  if (needs_line_end(static_cast<int>(item.size()), model.columns, model.cursor.column))
    screen_line_end(model, actions);
  for (char c : item) screen_put_byte(model, static_cast<unsigned char>(c), actions);
}

void screen_clear(ScreenModel& model, ScreenActions& actions) {
  screen_touch(model, actions);
  actions.push_back({ScreenAction::clear_screen});
  model.cursor = {1, 1};
}

void screen_reclaim(ScreenModel& model, CursorPosition where) {
  // A scroll still pending and a held 255 stay as they are.
  model.cursor = clamp_to_screen(model, where);
}

}  // namespace tunecut
