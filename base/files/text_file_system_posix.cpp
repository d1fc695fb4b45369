// The host's file system calls for text file output, on POSIX. Interrupted calls are
// tried again here, by sys::retry_on_eintr, sys::open_by_name and the one write loop, and
// nowhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/files/text_file_system.h"
#include "base/sys/retry.h"
#include "base/sys/shared_folder_rules.h"
#include "base/sys/write_all.h"

namespace tunecut {
namespace {

class PosixTextFileSystem final : public TextFileSystem {
 public:
  int current_directory(std::string& path) override {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return errno;
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));  // the name ends at its NUL
    path = std::move(buffer);
    return 0;
  }

  int list_directory(const std::string& path, std::vector<std::string>& names) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return errno;
    names.clear();
    int err = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        err = errno;
        break;
      }
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return err;
  }

  int open_for_writing(const std::string& path, OpenedOutput& opened) override {
    // O_NONBLOCK only for the open itself, so that a pipe without a reader does not hang.
    // In a shared folder no file of another user is taken.
    int fd = sys::open_by_name(
        path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if (S_ISREG(st.st_mode)) {
      // The kernel lets a privileged user write a file without write permission; the
      // read-only attribute holds for everybody, as on DOS.
      if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) err = EACCES;
    } else if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
      err = EACCES;  // a block device or anything else that is no text file
    }
    if (err == 0) {
      int flags = ::fcntl(fd, F_GETFL);
      if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) err = errno;
    }
    if (err != 0) {
      ::close(fd);
      return err;
    }
    opened.handle = fd;
    opened.is_device = !S_ISREG(st.st_mode);
    opened.device_id = static_cast<std::uint64_t>(st.st_dev);
    opened.file_id = static_cast<std::uint64_t>(st.st_ino);
    return 0;
  }

  int create_new(const std::string& path, OpenedOutput& opened) override {
    int fd = sys::open_by_name(
        path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    struct stat st;
    // The umask may take more away than 0600 does; the owner keeps reading and writing.
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return err;
    }
    opened.handle = fd;
    opened.is_device = false;
    opened.device_id = static_cast<std::uint64_t>(st.st_dev);
    opened.file_id = static_cast<std::uint64_t>(st.st_ino);
    return 0;
  }

  int entry_kind(const std::string& path, FileEntryKind& kind) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      kind = FileEntryKind::none;
      return 0;
    }
    if (!S_ISREG(st.st_mode))
      kind = FileEntryKind::other;
    else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      kind = FileEntryKind::read_only;
    else
      kind = FileEntryKind::regular;
    return 0;
  }

  int remove_entry(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  int write(int handle, std::string_view bytes, std::size_t& bytes_written) override {
    const sys::WriteResult result = sys::write_all(handle, bytes);
    bytes_written = result.written;
    // A write that takes nothing is the system stopping short: no error, fewer bytes.
    return result.stalled ? 0 : result.error;
  }

  int cut_to_empty(int handle) override {
    return sys::retry_on_eintr([&] { return ::ftruncate(handle, 0); }) == 0 ? 0 : errno;
  }

  int seek_to_end(int handle) override {
    return ::lseek(handle, 0, SEEK_END) == static_cast<off_t>(-1) ? errno : 0;
  }

  int close(int handle) override {
    // Never tried again: the handle is gone after an interrupted close as well.
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
  }
};

}  // namespace

TextFileSystem& host_file_system() {
  static PosixTextFileSystem file_system;
  return file_system;
}

}  // namespace tunecut
