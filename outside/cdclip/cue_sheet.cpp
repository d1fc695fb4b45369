// Reads the FILE lines of a cue sheet; keywords and endings in any ASCII case.
#include "outside/cdclip/cue_sheet.h"

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

// Scans cue and TOC text line by line as views into the caller's buffer, copying only the names or
// text it returns. Both scanners cut a line off the front of the view before looking at it, so
// skipping a line cannot stall the loop. The ending checks accept mixed case, while the .bin name
// is derived only from an all-small or all-capital ending.
std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

std::vector<std::string> cue_file_names(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = skip_blanks(text.substr(0, end));
    // Steps over one line-end character, so "\r\n" leaves an empty line between the two, which the
    // length test below drops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.size() < 5 || !sys::equal_ignoring_case(line.substr(0, 4), "FILE") ||
        (line[4] != ' ' && line[4] != '\t'))
      continue;
    line = skip_blanks(line.substr(5));
    if (!line.empty() && line.front() == '"') {
      const std::size_t close = line.find('"', 1);
      if (close == std::string_view::npos) continue;
      names.emplace_back(line.substr(1, close - 1));
    } else {
      // Unquoted: the name ends at the last blank, before the file type.
      std::size_t last_blank = line.find_last_of(" \t");
      // Strips trailing blanks until the last blank stands before the file type: "x.img   WAVE  "
      // becomes "x.img   WAVE", and the cut then gives "x.img". A line without a type keeps its
      // whole text as the name.
      while (last_blank != std::string_view::npos && last_blank + 1 == line.size()) {
        line.remove_suffix(1);
        last_blank = line.find_last_of(" \t");
      }
      std::string_view name = last_blank == std::string_view::npos ? line : line.substr(0, last_blank);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      if (!name.empty()) names.emplace_back(name);
    }
  }
  return names;
}

bool has_cue_ending(std::string_view path) {
  return path.size() > 4 && sys::ends_with_ignoring_case(path, ".cue");
}

bool has_toc_ending(std::string_view path) {
  return path.size() > 4 && sys::ends_with_ignoring_case(path, ".toc");
}

// Splits at '\n' alone, so a '\r' stays in its line and is copied through. With folder "/m", the
// line FILE "a.wav" 0 becomes FILE "/m/a.wav" 0; names starting with '/' and all other lines pass
// unchanged.
std::string toc_with_folder(std::string_view text, const std::string& folder) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view body = skip_blanks(line);
    const std::size_t word_end = std::min(body.find_first_of(" \t"), body.size());
    const std::string_view word = body.substr(0, word_end);
    const std::size_t quote = line.find('"');
    if ((sys::equal_ignoring_case(word, "FILE") || sys::equal_ignoring_case(word, "AUDIOFILE") ||
         sys::equal_ignoring_case(word, "DATAFILE")) &&
        quote != std::string_view::npos && quote + 1 < line.size() && line[quote + 1] != '/') {
      out.append(line.substr(0, quote + 1)).append(folder).append("/");
      out.append(line.substr(quote + 1));
    } else {
      out.append(line);
    }
    if (end != std::string_view::npos) out += '\n';
  }
  return out;
}

std::optional<std::string> libcdio_bin_name(std::string_view cue_path) {
  // Something must precede the three letters, so a bare "cue" gives nullopt.
  if (cue_path.size() <= 3) return std::nullopt;
  const std::string_view ending = cue_path.substr(cue_path.size() - 3);
  std::string bin(cue_path.substr(0, cue_path.size() - 3));
  if (ending == "cue") return bin + "bin";
  if (ending == "CUE") return bin + "BIN";
  return std::nullopt;
}

}  // namespace tunecut::cdclip
