// The cache folder on a POSIX file system: made with mode 0700, opened without following
// a symbolic link, entries read and written relative to the folder's descriptor, each
// written under a temporary name and renamed over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/sys/retry.h"
#include "base/sys/write_all.h"
#include "outside/cdclip/accuraterip_cache.h"

namespace tunecut::cdclip {
namespace {

// Larger files are no entry of ours: the largest answer kept, and its head.
constexpr off_t most_entry_bytes = 1 << 20;

// Makes every missing folder of `path` with mode 0700, as a user's cache folders are.
void make_folders(const std::filesystem::path& path) {
  std::filesystem::path at;
  for (const auto& part : path) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

CacheFolder::CacheFolder(const std::filesystem::path& folder) {
  make_folders(folder);
  const int fd = sys::retry_on_eintr(
      [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return;
  struct stat st {};
  // Another user's folder could hand out answers of theirs or read which discs are copied.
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

std::optional<CacheEntry> CacheFolder::load(const std::string& name) const {
  if (fd_ < 0) return std::nullopt;
  const int fd = sys::retry_on_eintr(
      [&] { return ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<CacheEntry> entry;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= most_entry_bytes) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n =
          sys::retry_on_eintr([&] { return ::read(fd, bytes.data() + got, bytes.size() - got); });
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got <= static_cast<std::size_t>(st.st_size)) {  // all of it, and it did not grow
      bytes.resize(got);
      entry = decode_cache_entry(bytes);
    }
  }
  ::close(fd);
  return entry;
}

bool CacheFolder::store(const std::string& name, const CacheEntry& entry) const {
  if (fd_ < 0) return false;
  const std::vector<std::uint8_t> bytes = encode_cache_entry(entry);
  // The temporary name carries the process id: a file of that name is the leftover of an
  // earlier process that was stopped while it wrote.
  const std::string temp = "." + name + "." + std::to_string(::getpid());
  ::unlinkat(fd_, temp.c_str(), 0);
  const int fd = sys::retry_on_eintr([&] {
    return ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) return false;
  const sys::WriteResult written = sys::write_all(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const bool closed = ::close(fd) == 0;
  if (written.ok() && closed && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) == 0) return true;
  ::unlinkat(fd_, temp.c_str(), 0);
  return false;
}

}  // namespace tunecut::cdclip
