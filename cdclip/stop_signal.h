// Ctrl-C, termination requests and a closed terminal: noted while a track is copied, so
// the copy can stop between two reads and clean up, then the program ends by the same
// signal.
#pragma once

namespace tunecut::cdclip {

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT from now on, without SA_RESTART: a read or
// an open that waits ends with EINTR and the copy sees the signal within a second.
// Ignores SIGXFSZ, so a file size limit is a write error like a full disk.
void catch_stop_signals();

// The signal that asked to stop, 0 while none did.
int stop_signal();

// Ends the program by `signal_number` with its default action, as if it had never been
// caught, so the caller sees how the program ended.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace tunecut::cdclip
