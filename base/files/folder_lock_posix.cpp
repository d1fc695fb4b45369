// The working folder's lock on POSIX: flock on the folder itself, held through a
// descriptor that commands do not inherit and that closes when the program ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/files/folder_lock.h"
#include "base/sys/retry.h"

namespace tunecut {

void hold_working_folder() {
  static int held = -1;
  if (held >= 0) return;
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (sys::retry_on_eintr([&] { return ::flock(fd, LOCK_EX); }) != 0) {
    ::close(fd);
    return;
  }
  held = fd;
}

}  // namespace tunecut
