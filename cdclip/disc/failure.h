// How cdclip gives up: a failure carries the one line that tells the user why; a stop
// carries the signal (Ctrl-C or a termination request) that ended the copy.
#pragma once

#include <string>

namespace tunecut::cdclip {

struct CdclipFailure {
  std::string reason;  // one line, without "cdclip: " and without a line end
};

struct CopyStopped {
  int signal_number;
};

[[noreturn]] inline void fail(std::string reason) { throw CdclipFailure{std::move(reason)}; }

}  // namespace tunecut::cdclip
