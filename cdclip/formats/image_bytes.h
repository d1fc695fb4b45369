// The bytes of a file of a disc image, read at any offset: what the readers of its formats
// take, whether the file is one on disc (image/image_file.h opens it) or bytes in memory
// (the fuzz targets and tests).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tunecut::cdclip {

class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  // The file's size when it was opened.
  virtual std::uint64_t size() const = 0;
  // Reads up to out.size() bytes at `offset`, fewer only at the file's end; gives the count.
  // A CdclipFailure when the file cannot be read.
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // The file's name, for reasons.
  virtual const std::string& name() const = 0;
};

// The whole of `file` as text: its size() bytes, fewer when it ends before them.
std::string read_text(ImageBytes& file);

std::unique_ptr<ImageBytes> image_bytes_in_memory(std::string name,
                                                  std::vector<std::uint8_t> bytes);

}  // namespace tunecut::cdclip
