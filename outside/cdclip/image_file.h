// Opening a file of a disc image (the image itself, a cue sheet or TOC file, or a data file
// it names): only a regular file, and never with an open that could wait, so a FIFO, a
// device or a folder given in its place is refused at once with a reason.
#pragma once

#include <string>

namespace tunecut::cdclip {

class ImageFile {
 public:
  ImageFile() = default;
  explicit ImageFile(int fd) : fd_(fd) {}
  ~ImageFile();
  ImageFile(ImageFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens `path` for reading; a CdclipFailure naming `path` when it cannot be opened or is not
// a regular file. `what` names the file in the reason, e.g. "the disc image".
ImageFile open_image_file(const std::string& path, const std::string& what);

}  // namespace tunecut::cdclip
