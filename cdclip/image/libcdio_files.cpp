// The files behind a disc image, each opened as an image file before libcdio opens it.
#include "cdclip/image/libcdio_files.h"

#include <filesystem>

#include "cdclip/disc/failure.h"
#include "cdclip/formats/nrg_footer.h"
#include "cdclip/formats/toc_file.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;

// The endings by which libcdio itself takes a name for a BIN or a TOC file: the three
// letters, all small or all capitals, with or without a dot before them.
bool has_libcdio_ending(std::string_view path, std::string_view small, std::string_view capital) {
  return path.size() > small.size() && (path.ends_with(small) || path.ends_with(capital));
}

// A TOC file is small; more than this is no TOC file, and libcdio says so.
constexpr std::size_t max_toc_bytes = 1 << 20;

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
  if (has_libcdio_ending(path, "toc", "TOC") && image->size() <= max_toc_bytes) {
    const std::string text = read_text(*image);
    // libcdio reads the text as C strings: past a NUL byte it sees other names than these
    // checks would (a name cut short at a NUL can name the folder itself).
    if (text.find('\0') != std::string::npos) fail("the TOC file " + path + " is not a text file");
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string& name : toc_data_file_names(text)) {
      // An empty name is the TOC file's folder once libcdio is shown it under that folder.
      const fs::path file = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
      check_if_there(file, "the data file");
    }
  }
}

void check_libcdio_source(const std::string& source, const std::string& shown_as) {
  // A read of the file that fails names the image the user gave, not the file for it.
  const auto file = open_image_file(source, "the disc image", shown_as);
  if (const auto fault = nrg_footer_fault(*file)) fail("the disc image " + shown_as + " " + *fault);
}

}  // namespace tunecut::cdclip
