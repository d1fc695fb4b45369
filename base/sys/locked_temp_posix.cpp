// Locked temporaries on a POSIX file system: mkstemp or mkdtemp, flock on the file or folder
// itself, and a sweep that opens each candidate without following a link, takes its lock
// without waiting and checks by device and inode that the name still names it.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/sys/locked_temp.h"
#include "base/sys/retry.h"

namespace tunecut::sys {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the abandoned temporary `name` in `folder_fd` when it is one.
void remove_if_abandoned(int folder_fd, const std::string& folder, const char* name,
                         TempKind kind) {
  // A file is opened without blocking: a FIFO of the name would hold the sweep up.
  const int flags = kind == TempKind::file ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY;
  const int fd = ::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags);
  if (fd < 0) return;
  if (is_abandoned(folder_fd, name, fd, kind)) {
    if (kind == TempKind::file) {
      ::unlinkat(folder_fd, name, 0);
    } else {
      // remove_all takes a symbolic link inside the folder away, never what it names.
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::path(folder) / name, ec);
    }
  }
  ::close(fd);
}

}  // namespace

LockedTemp make_locked_temp(const std::string& pattern, TempKind kind) {
  LockedTemp made;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    if (kind == TempKind::file) {
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) {
        made.error = errno;
        return made;
      }
    } else {
      if (::mkdtemp(name.data()) == nullptr) {
        made.error = errno;
        return made;
      }
      fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // Where the file system has no locks, no sweep can lock the temporary either: it is
    // kept unlocked.
    if (fd >= 0) retry_on_eintr([&] { return ::flock(fd, LOCK_EX); });
    struct stat opened {
    }, named{};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.data(), &named) == 0 &&
        same_file(opened, named)) {
      made.fd = fd;
      made.name = name.data();
      return made;
    }
    if (fd >= 0) ::close(fd);
    // A folder that could not be opened is still there: it goes (rmdir takes only an
    // empty one). A file not kept was taken by a sweep.
    if (kind == TempKind::folder) ::rmdir(name.data());
  }
  return made;
}

bool is_abandoned(int folder_fd, const char* name, int fd, TempKind kind) {
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) != 0 || opened.st_uid != ::geteuid()) return false;
  if (kind == TempKind::file ? !S_ISREG(opened.st_mode) : !S_ISDIR(opened.st_mode)) return false;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
         ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named);
}

void sweep_abandoned_temps(const std::string& folder, TempKind kind,
                           bool (*is_temp_name)(std::string_view name)) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return;
  // The listing has a descriptor of its own: closedir closes it, and folder_fd stays for
  // the removals.
  const int listed = ::dup(folder_fd);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (dir) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
      if (is_temp_name(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const auto& name : names) remove_if_abandoned(folder_fd, folder, name.c_str(), kind);
  } else if (listed >= 0) {
    ::close(listed);
  }
  ::close(folder_fd);
}

}  // namespace tunecut::sys
