// Writing bytes to a file descriptor whole: retried after interruptions and short writes.
#pragma once

#include <string_view>

namespace tunecut {

// Writes all bytes to fd. A write that fails (a closed pipe, a full disk) gives false; a
// reader that went away never ends the program with a signal.
bool write_fully(int fd, std::string_view bytes);

}  // namespace tunecut
