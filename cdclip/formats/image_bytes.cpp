// Image bytes held in memory, and the text of a sheet read whole.
#include <algorithm>

#include "cdclip/disc/failure.h"
#include "cdclip/formats/image_bytes.h"

namespace tunecut::cdclip {
namespace {

class MemoryBytes final : public ImageBytes {
 public:
  MemoryBytes(std::string name, std::vector<std::uint8_t> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
};

// A cue sheet or TOC file larger than this is no such file.
constexpr std::uint64_t most_text_bytes = 1 << 20;

}  // namespace

std::string read_image_text(const std::string& path, const std::string& what) {
  const auto file = open_image_bytes(path, what);
  if (file->size() > most_text_bytes)
    fail(what + " " + path + " is too large for one (" + std::to_string(file->size()) + " bytes)");
  std::string text(file->size(), '\0');
  text.resize(file->read_at(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  return text;
}

std::unique_ptr<ImageBytes> image_bytes_in_memory(std::string name, std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryBytes>(std::move(name), std::move(bytes));
}

}  // namespace tunecut::cdclip
