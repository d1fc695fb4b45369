// The working folder's lock on POSIX: flock on the folder itself, held through a
// descriptor that commands do not inherit and that closes when the program ends. The
// other run's process id comes from the kernel's list of locks, /proc/locks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/files/folder_lock.h"
#include "base/sys/write_all.h"

namespace tunecut {
namespace {

volatile sig_atomic_t stop_asked = 0;

void ask_stop(int) { stop_asked = 1; }

// The process that holds a flock on the file, 0 when the list does not tell. A line
// reads "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; one with "->" is a waiter.
long lock_holder(const struct stat& file) {
  std::ifstream locks("/proc/locks");
  char id[32];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (fields >> mode >> access >> pid >> where && where == id) return pid;
  }
  return 0;
}

void say_waiting(long holder) {
  std::string message = "This folder is in use by another run";
  if (holder > 0) message += " (process " + std::to_string(holder) + ")";
  message += "; waiting until it ends.\r\n";
  sys::write_all(2, message);
}

// Waits for the lock; false when a stop signal came first.
bool wait_for_lock(int fd, const sigset_t& stop_signals) {
  stop_asked = 0;
  struct sigaction stop {};
  struct sigaction old[NSIG];
  stop.sa_handler = ask_stop;  // no SA_RESTART: the signal ends the waiting flock
  sigemptyset(&stop.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&stop_signals, sig) == 1) ::sigaction(sig, &stop, &old[sig]);
  int result = 0;
  while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR && stop_asked == 0) {
  }
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&stop_signals, sig) == 1) ::sigaction(sig, &old[sig], nullptr);
  if (stop_asked != 0) {
    if (result == 0) ::flock(fd, LOCK_UN);
    return false;
  }
  return result == 0;
}

}  // namespace

bool hold_working_folder(const sigset_t& stop_signals) {
  static int held = -1;
  if (held >= 0) return true;
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!locked && errno == EWOULDBLOCK) {
    struct stat folder {};
    say_waiting(::fstat(fd, &folder) == 0 ? lock_holder(folder) : 0);
    if (!wait_for_lock(fd, stop_signals)) {
      ::close(fd);
      return false;
    }
    locked = true;
  }
  if (!locked) {
    ::close(fd);
    return true;
  }
  held = fd;
  return true;
}

}  // namespace tunecut
