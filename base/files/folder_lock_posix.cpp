// The working folder's lock on POSIX: flock on the folder itself, held through a
// descriptor that commands do not inherit and that closes when the program ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/files/folder_lock.h"

namespace tunecut {

void hold_working_folder() {
  static int held = -1;
  if (held >= 0) return;
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int result;
  do {
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd);
    return;
  }
  held = fd;
}

}  // namespace tunecut
