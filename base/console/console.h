// The console: the tool's one channel to the user. On a terminal it is a screen with a
// text area of rows 1 to R-1; redirected, it is a byte stream whose lines end in CR LF.
#pragma once

namespace tunecut {

// Start-up: chooses the route (screen when standard output is a terminal that can
// position the cursor and scroll the text area alone), takes the screen size and the start
// cursor.
void start_console();

// Blanks the whole screen and puts the console cursor at row 1, column 1. On the
// standard-output route the terminal is cleared (when there is one) and nothing is written.
void clear_screen();

// Bracket every outside command: the command gets the whole terminal with the cursor
// shown where the console stands; afterwards the console goes on below what it wrote.
void release_screen();
void reclaim_screen();

// The console's end step: the terminal is left as it was found (cursor visible, full
// scroll region, attributes reset). Does nothing when the console never touched the screen.
void end_console();

}  // namespace tunecut
