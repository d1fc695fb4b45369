// The shared folder's rules on POSIX: the path is walked one part at a time from a folder
// held open, each symbolic link read and judged by the folder it stands in before its
// target takes its place, and the file is judged by the descriptor that opened it.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <utility>

#include "base/sys/retry.h"
#include "base/sys/shared_folder_rules.h"

namespace tunecut::sys {
namespace {

constexpr int most_links = 40;  // as many as the kernel follows in one path

// A descriptor that is closed when it is replaced or goes out of scope.
class Held {
 public:
  explicit Held(int fd = -1) : fd_(fd) {}
  ~Held() { reset(-1); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    const int err = errno;  // a failure's errno outlives the close
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    errno = err;
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Fails with err: gives -1 and sets errno.
int fail(int err) {
  errno = err;
  return -1;
}

bool is_shared(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether this user may take an entry of `owner` in `folder`.
bool may_take(const struct stat& folder, uid_t owner) {
  return !is_shared(folder) || owner == ::geteuid() || owner == folder.st_uid;
}

// The parts of a path in order, without empty ones and "."; a path that ends in "/" (or
// in "." or "..") names a folder, and gets "." as its last part.
void push_parts(std::string_view path, std::deque<std::string>& parts) {
  std::deque<std::string> mine;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") mine.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (path.empty() || path == "." || path == "..") mine.emplace_back(".");
  parts.insert(parts.begin(), mine.begin(), mine.end());
}

// Opens the folder "/" or "." as the walk's start.
int open_start(bool absolute) {
  return retry_on_eintr(
      [&] { return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// A link in /proc (a process's descriptors and folders) names an open file, not a path:
// only the kernel can follow it.
bool in_proc(int folder) {
  struct statfs fs;
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The target of the link `name` in `folder`.
bool read_link(int folder, const std::string& name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class Walk {
 public:
  Walk(const std::string& path, int flags, mode_t mode) : flags_(flags), mode_(mode) {
    push_parts(path, parts_);
    at_.reset(open_start(path.front() == '/'));
  }

  int open() {
    while (at_.get() >= 0) {
      struct stat folder;
      if (::fstat(at_.get(), &folder) != 0) return -1;
      const std::string name = std::move(parts_.front());
      parts_.pop_front();
      const bool last = parts_.empty();
      if (last) {
        // Opened without O_TRUNC: the file is emptied only once it has passed.
        const int fd = retry_on_eintr([&] {
          return ::openat(at_.get(), name.c_str(), (flags_ & ~O_TRUNC) | O_NOFOLLOW, mode_);
        });
        if (fd >= 0) return judged(fd, folder);
        if (errno != ELOOP || (flags_ & O_NOFOLLOW) != 0) return -1;
      } else {
        const int fd = retry_on_eintr([&] {
          return ::openat(at_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
        if (fd >= 0) {
          at_.reset(fd);
          continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) return -1;
      }
      // A symbolic link at the name, or the failure stands.
      const int err = errno;
      struct stat entry;
      if (::fstatat(at_.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(entry.st_mode))
        return fail(err);
      if (!may_take(folder, entry.st_uid)) return fail(EACCES);
      if (++links_ > most_links) return fail(ELOOP);
      if (in_proc(at_.get())) {
        // Only the kernel can follow it; the walk goes on from what it opens.
        const int fd = retry_on_eintr([&] {
          return ::openat(at_.get(), name.c_str(),
                          last ? flags_ & ~O_TRUNC : O_PATH | O_DIRECTORY | O_CLOEXEC, mode_);
        });
        if (fd < 0) return -1;
        if (last) return judged(fd, folder);
        at_.reset(fd);
        continue;
      }
      std::string target;
      if (!read_link(at_.get(), name, target)) return -1;
      if (target.empty()) return fail(ENOENT);
      push_parts(target, parts_);
      if (target.front() == '/') at_.reset(open_start(true));
    }
    return -1;
  }

 private:
  // The opened file, held to the rules of the folder it was opened in, then emptied when
  // the caller asked for it.
  int judged(int fd, const struct stat& folder) {
    Held file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    if (!may_take(folder, st.st_uid)) return fail(EACCES);
    if ((flags_ & O_TRUNC) != 0 && S_ISREG(st.st_mode) &&
        retry_on_eintr([&] { return ::ftruncate(fd, 0); }) != 0)
      return -1;
    return file.release();
  }

  int flags_;
  mode_t mode_;
  std::deque<std::string> parts_;
  Held at_;
  int links_ = 0;
};

}  // namespace

int open_by_name(const std::string& path, int flags, mode_t mode) {
  if (path.empty()) return fail(ENOENT);
  return Walk(path, flags, mode).open();
}

}  // namespace tunecut::sys
