// The host's file system for the interpreter, with interrupted calls made again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/sys/retry.h"
#include "base/sys/shared_folder_rules.h"
#include "batchsh/fd_output_posix.h"
#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {
namespace {

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class PosixShellFileSystem : public ShellFileSystem {
 public:
  std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
  }

  EntryKind entry_kind(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::none;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return EntryKind::file;
    if (S_ISDIR(st.st_mode)) return EntryKind::directory;
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return EntryKind::executable;
    return EntryKind::file;
  }

  std::optional<DirectoryStamp> directory_stamp(const std::string& dir) override {
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return std::nullopt;
    return DirectoryStamp{static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino), nanoseconds(st.st_mtim),
                          nanoseconds(st.st_ctim)};
  }

  bool remove_file(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  std::optional<std::string> read_file(const std::string& path) override {
    // Plain files only: a pipe or a device at the name is not waited for nor read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
      const ssize_t n = sys::retry_on_eintr([&] { return ::read(fd, buf, sizeof buf); });
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
  }

  std::unique_ptr<Output> open_output(const std::string& path, OutputMode mode) override {
    // O_NONBLOCK for the open only: a pipe without a reader fails (ENXIO) instead of
    // waiting for ever; the output itself is written blocking. In a shared folder (/tmp)
    // neither another user's link nor another user's file is taken.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                (mode == OutputMode::append ? O_APPEND : O_TRUNC);
    const int fd = sys::open_by_name(path, flags, 0666);
    if (fd < 0) return nullptr;
    const int now = ::fcntl(fd, F_GETFL);
    if (now == -1 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == -1) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<FdOutput>(fd, true);
  }
};

}  // namespace

std::unique_ptr<ShellFileSystem> make_posix_shell_file_system() {
  return std::make_unique<PosixShellFileSystem>();
}

}  // namespace tunecut::batchsh
