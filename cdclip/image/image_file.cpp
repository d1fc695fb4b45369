// The text of a cue sheet or TOC file, read whole from its image file.
#include "cdclip/image/image_file.h"

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// A cue sheet or TOC file larger than this is no such file.
constexpr std::uint64_t most_text_bytes = 1 << 20;

}  // namespace

std::string read_image_text(const std::string& path, const std::string& what) {
  const auto file = open_image_file(path, what);
  if (file->size() > most_text_bytes)
    fail(what + " " + path + " is too large for one (" + std::to_string(file->size()) + " bytes)");
  return read_text(*file);
}

}  // namespace tunecut::cdclip
