// The key prompt's wait: one key from the keyboard, with nothing shown for it.
#pragma once

namespace tunecut {

// Discards what was typed ahead, then waits for one key, read without echo and without
// waiting for Enter (Ctrl-C counts as a key), and puts the terminal's modes back. Reads one
// byte when standard input is not a terminal; returns at once at its end, and at once
// when the program runs in the background of the terminal.
void wait_for_key();

}  // namespace tunecut
