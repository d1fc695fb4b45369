// Opening a file of a disc image (the image itself, a cue sheet or TOC file, or a data file
// it names): only a regular file, and never with an open that could wait, so a FIFO, a
// device or a folder given in its place is refused at once with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunecut::cdclip {

class ImageFile {
 public:
  ImageFile() = default;
  ImageFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~ImageFile();
  ImageFile(ImageFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  int fd() const { return fd_; }
  // The size in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // Up to `count` bytes from `offset` (fewer at the end of the file); a CdclipFailure
  // naming `path` when the file cannot be read.
  std::vector<std::uint8_t> read_at(std::uint64_t offset, std::size_t count,
                                    const std::string& path) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Opens `path` for reading; a CdclipFailure naming `path` when it cannot be opened or is not
// a regular file. `what` names the file in the reason, e.g. "the disc image".
ImageFile open_image_file(const std::string& path, const std::string& what);

}  // namespace tunecut::cdclip
