// The files behind a disc image, each opened as an image file before libcdio opens it.
#include "outside/cdclip/libcdio_files.h"

#include <filesystem>

#include "base/sys/ascii_case.h"
#include "outside/cdclip/image_file.h"
#include "outside/cdclip/nrg_footer.h"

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

std::vector<std::string> toc_data_file_names(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    const std::string_view word =
        line.substr(0, std::min(line.find_first_of(" \t\""), line.size()));
    if (!sys::equal_ignoring_case(word, "FILE") && !sys::equal_ignoring_case(word, "AUDIOFILE") &&
        !sys::equal_ignoring_case(word, "DATAFILE"))
      continue;
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close != std::string_view::npos)
      names.emplace_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

void check_image_files(const std::string& path) {
  const ImageFile image = open_image_file(path, "the disc image");
  if (has_libcdio_ending(path, "bin", "BIN")) {
    std::string cue = path;
    cue.replace(cue.size() - 3, 3, path.ends_with("bin") ? "cue" : "CUE");
    check_if_there(cue, "the cue sheet");
  }
  if (has_libcdio_ending(path, "toc", "TOC") && image.size() <= max_toc_bytes) {
    const auto bytes = image.read_at(0, static_cast<std::size_t>(image.size()), path);
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string& name : toc_data_file_names(std::string(bytes.begin(), bytes.end()))) {
      if (name.empty()) continue;
      const fs::path file = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
      check_if_there(file, "the data file");
    }
  }
}

void check_libcdio_source(const std::string& source, const std::string& shown_as) {
  check_nrg_footer(open_image_file(source, "the disc image"), shown_as);
}

}  // namespace tunecut::cdclip
