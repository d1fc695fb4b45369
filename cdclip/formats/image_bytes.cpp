// Image bytes held in memory, and the text of a file read whole.
#include "cdclip/formats/image_bytes.h"

#include <algorithm>

namespace tunecut::cdclip {
namespace {

// Serves a block of memory through the ImageBytes interface, and reads any ImageBytes whole into a
// string.
class MemoryBytes final : public ImageBytes {
 public:
  MemoryBytes(std::string name, std::vector<std::uint8_t> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= bytes_.size()) return 0;
    // Ten bytes read at offset 8 into a span of 4 give 2.
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::string read_text(ImageBytes& file) {
  std::string text(file.size(), '\0');
  // Cuts the text to the count that the single read returned, so a short read leaves no NUL
  // padding at the end.
  text.resize(
      file.read_at(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  return text;
}

std::unique_ptr<ImageBytes> image_bytes_in_memory(std::string name,
                                                  std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryBytes>(std::move(name), std::move(bytes));
}

}  // namespace tunecut::cdclip
