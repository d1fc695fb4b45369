// Direct output to standard output: unbuffered writes to file descriptor 1, past the
// console, for the NO87 notice and the untrapped-error report.
#pragma once

#include <string_view>

namespace tunecut {

// Writes every byte (EINTR retried, a closed pipe no signal); a refused write is ignored.
void write_direct(std::string_view bytes);

}  // namespace tunecut
