// Image files opened with O_NONBLOCK, checked with fstat, then read as ordinary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/sys/retry.h"
#include "cdclip/disc/failure.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

ImageFile open_image_file(const std::string& path, const std::string& what) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device, does not wait.
  const int fd = sys::retry_on_eintr(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    const int error = errno;
    fail("cannot open " + what + " " + path + ": " + std::strerror(error));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    fail("cannot open " + what + " " + path + ": " + std::strerror(error));
  }
  ImageFile file(fd, static_cast<std::uint64_t>(st.st_size));
  if (!S_ISREG(st.st_mode)) fail(what + " " + path + " is not a regular file");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

std::vector<std::uint8_t> ImageFile::read_at(std::uint64_t offset, std::size_t count,
                                             const std::string& path) const {
  std::vector<std::uint8_t> bytes(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = sys::retry_on_eintr([&] {
      return ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    });
    if (n < 0) {
      const int error = errno;
      fail("cannot read " + path + ": " + std::strerror(error));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace tunecut::cdclip
