// Image files opened with O_NONBLOCK, checked with fstat, then read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/sys/retry.h"
#include "cdclip/disc/failure.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

class ImageFile final : public ImageBytes {
 public:
  ImageFile(int fd, std::uint64_t size, std::string name)
      : fd_(fd), size_(size), name_(std::move(name)) {}
  ~ImageFile() override { ::close(fd_); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  std::uint64_t size() const override { return size_; }
  const std::string& name() const override { return name_; }

  // The one read of an image file: at `offset` (no file position to share), again after an
  // interruption, on after a short read, and fewer bytes only at the end of the file.
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = sys::retry_on_eintr([&] {
        return ::pread(fd_, out.data() + done, out.size() - done,
                       static_cast<off_t>(offset + done));
      });
      if (n < 0) {
        const int error = errno;
        fail("cannot read " + name_ + ": " + std::strerror(error));
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ImageBytes> open_image_file(const std::string& path, const std::string& what,
                                            const std::optional<std::string>& shown_as) {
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
  auto file = std::make_unique<ImageFile>(fd, static_cast<std::uint64_t>(st.st_size),
                                          shown_as.value_or(path));
  if (!S_ISREG(st.st_mode)) fail(what + " " + path + " is not a regular file");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

}  // namespace tunecut::cdclip
