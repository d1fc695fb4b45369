// The controls of one terminal type, looked up in the terminfo database for TERM.
#pragma once

#include <string>
#include <string_view>

namespace tunecut {

// terminfo strings, delay padding removed; "" where the terminal type has none.
struct TerminalControls {
  std::string cup;    // cursor to row, column (0-based parameters)
  std::string csr;    // scroll region top, bottom (0-based parameters)
  std::string ind;    // scroll forward: at the region's bottom the region moves up one row
  std::string dl1;    // the cursor's row deleted, the rows below it up one, a blank last row
  std::string il1;    // a blank row inserted at the cursor's, the rows below it down one
  std::string clear;  // the whole screen blank, cursor home
  std::string el;     // blank to the end of the row
  std::string civis;  // cursor hidden
  std::string cnorm;  // cursor normal
  std::string rmam;   // automatic margins off
  std::string smam;   // automatic margins on
  std::string sgr0;   // attributes off
  std::string bel;    // bell
  std::string u7;     // cursor position request
};

// Reads the entry of terminal type term; false when term is empty or unknown.
bool load_terminal_controls(const char* term, int fd, TerminalControls& controls);

// A parameterised control (cup, csr) with its two parameters filled in.
std::string expand_control(const std::string& control, int first, int second);

// A terminfo string without its delay padding "$<...>", which only slow hardware needed.
std::string strip_padding(std::string_view control);

}  // namespace tunecut
