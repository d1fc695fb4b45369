// How cdclip gives up: a failure carries the one line that tells the user why; a stop
// carries the signal (Ctrl-C or a termination request) that ended the copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tunecut::cdclip {

struct CdclipFailure {
  std::string reason;                // one line, without "cdclip: " and without a line end
  std::int64_t suspect_sectors = 0;  // of a copy that failed for them, for the log
};

struct CopyStopped {
  int signal_number;
};

// The signal that asked to stop (Ctrl-C, a termination request), 0 while none did. The
// program hands it to every part that reads or waits, so each ends its wait at once.
using StopCheck = std::function<int()>;

[[noreturn]] inline void fail(std::string reason) { throw CdclipFailure{std::move(reason)}; }

}  // namespace tunecut::cdclip
