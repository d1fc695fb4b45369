// Writing bytes to a file descriptor whole: the one write loop of all three programs.
#pragma once

#include <cstddef>
#include <string_view>

namespace tunecut::sys {

struct WriteResult {
  std::size_t written = 0;  // the bytes that went, from the front
  int error = 0;            // 0 when every byte went, otherwise the errno of the failure
  bool stalled = false;     // the failure was a write that took no byte (error ENOSPC)
  bool ok() const { return error == 0; }
};

// Writes all bytes to fd. An interrupted write (EINTR) is made again and a short write
// goes on with the rest. A write that gives 0 made no progress: the loop ends there with
// error ENOSPC and stalled set, the file takes no more, as a full disk. Any other failure
// ends it with its errno. EPIPE (a pipe whose reader went away) is an ordinary failure:
// SIGPIPE is held back for the write and a SIGPIPE that the write raised is taken back,
// so it never ends the program, and the signal's disposition stays as it was.
WriteResult write_all(int fd, std::string_view bytes);

}  // namespace tunecut::sys
