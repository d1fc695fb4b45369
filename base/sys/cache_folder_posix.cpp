// The cache folder on a POSIX file system: opened without following a symbolic link, its
// files read and written relative to the folder's descriptor, each written under a
// temporary name and renamed over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/sys/cache_folder.h"
#include "base/sys/retry.h"
#include "base/sys/write_all.h"

namespace tunecut::sys {
namespace {

int open_folder(const std::string& folder) {
  return retry_on_eintr(
      [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

// Makes every missing folder of path with mode 0700, as a user's cache folders are.
void make_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string at = path.substr(0, slash);
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

CacheFolder::CacheFolder(const std::string& folder) {
  if (folder.empty()) return;
  // The folder is there on every run but the first: it is made only when it is missing.
  int fd = open_folder(folder);
  if (fd < 0 && errno == ENOENT) {
    make_folders(folder);
    fd = open_folder(folder);
  }
  if (fd < 0) return;
  struct stat st {};
  // Another user's folder could hand out files of theirs or read what this user keeps.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
      ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

CacheFolder::~CacheFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> CacheFolder::read(const std::string& name,
                                             std::size_t most_bytes) const {
  if (fd_ < 0) return std::nullopt;
  const int fd = retry_on_eintr([&] {
    return ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  });
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      static_cast<std::size_t>(st.st_size) <= most_bytes) {
    // One byte more than the file holds: a file that grew while it was read is no whole one.
    std::string got(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t at = 0;
    while (at < got.size()) {
      const ssize_t n =
          retry_on_eintr([&] { return ::read(fd, got.data() + at, got.size() - at); });
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    if (at <= static_cast<std::size_t>(st.st_size)) {
      got.resize(at);
      bytes = std::move(got);
    }
  }
  ::close(fd);
  return bytes;
}

bool CacheFolder::write(const std::string& name, std::string_view bytes) const {
  if (fd_ < 0) return false;
  // The temporary name carries the process id: a file of that name is the leftover of an
  // earlier process that was stopped while it wrote.
  const std::string temp = "." + name + "." + std::to_string(::getpid());
  ::unlinkat(fd_, temp.c_str(), 0);
  const int fd = retry_on_eintr([&] {
    return ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) return false;
  const WriteResult written = write_all(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (written.ok() && closed && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) == 0) return true;
  ::unlinkat(fd_, temp.c_str(), 0);
  return false;
}

}  // namespace tunecut::sys
