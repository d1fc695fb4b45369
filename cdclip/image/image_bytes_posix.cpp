// Image bytes read from a file with pread.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/sys/retry.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/image_bytes.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

// Serves an opened file as image bytes: the size is taken once, at construction, while each read
// passes its own offset to pread, so reads share no file position.
class FileBytes final : public ImageBytes {
 public:
  FileBytes(std::string name, ImageFile file) : name_(std::move(name)), file_(std::move(file)) {
    struct stat st {};
    if (::fstat(file_.fd(), &st) != 0) fail("cannot read " + name_ + ": " + std::strerror(errno));
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  std::uint64_t size() const override { return size_; }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = sys::retry_on_eintr([&] {
        // Buffer and file offset advance together: if 3000 of 4096 bytes asked for at offset 100
        // arrive, the next call asks for 1096 at 3100.
        return ::pread(file_.fd(), out.data() + done, out.size() - done,
                       static_cast<off_t>(offset + done));
      });
      if (n < 0) fail("cannot read " + name_ + ": " + std::strerror(errno));
      // The file ends here; without this the loop would never finish. The caller sees a count
      // below out.size().
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string name_;
  ImageFile file_;
  // Not consulted by read_at, which finds the end from pread itself.
  std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<ImageBytes> open_image_bytes(const std::string& path, const std::string& what) {
  return std::make_unique<FileBytes>(path, open_image_file(path, what));
}

}  // namespace tunecut::cdclip
