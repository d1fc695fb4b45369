// The files behind a disc image, each opened as an image file before libcdio opens it.
#include "cdclip/image/libcdio_files.h"

#include <filesystem>

#include "cdclip/disc/failure.h"
#include "cdclip/formats/nrg_footer.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;

// The endings by which libcdio itself takes a name for a BIN file: the three letters, all
// small or all capitals, with or without a dot before them.
bool has_libcdio_ending(std::string_view path, std::string_view small, std::string_view capital) {
  return path.size() > small.size() && (path.ends_with(small) || path.ends_with(capital));
}

void check_if_there(const fs::path& path, const std::string& what) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) open_image_file(path.string(), what);
}

}  // namespace

void check_image_files(const std::string& path) {
  const auto image = open_image_file(path, "the disc image");
  if (has_libcdio_ending(path, "bin", "BIN")) {
    std::string cue = path;
    cue.replace(cue.size() - 3, 3, path.ends_with("bin") ? "cue" : "CUE");
    check_if_there(cue, "the cue sheet");
  }
}

void check_libcdio_source(const std::string& source, const std::string& shown_as) {
  // A read of the file that fails names the image the user gave, not the file for it.
  const auto file = open_image_file(source, "the disc image", shown_as);
  if (const auto fault = nrg_footer_fault(*file)) fail("the disc image " + shown_as + " " + *fault);
}

}  // namespace tunecut::cdclip
