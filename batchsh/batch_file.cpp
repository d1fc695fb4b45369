// Reading a batch file into lines and finding its labels.
#include "batchsh/batch_file.h"

#include "base/sys/ascii_case.h"
#include "batchsh/blanks_and_words.h"

namespace tunecut::batchsh {

// Cuts the bytes of a batch file into lines and looks labels up in them by index. Everything from
// the first 1Ah byte on is dropped before the split, so line ends after it count for nothing.
// label_name returns a view into the line it was given, so that line must outlive the result.
std::vector<std::string> split_batch_lines(std::string_view bytes) {
  if (auto eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    // The break above must come first: npos + 1 wraps to 0, nothing would be removed and the loop
    // would never end.
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string_view> label_name(std::string_view line) {
  line = trim_leading_blanks(line);
  while (!line.empty() && line.front() == '@') line = trim_leading_blanks(line.substr(1));
  if (line.empty() || line.front() != ':') return std::nullopt;
  line.remove_prefix(1);
  // A lone ":" gives an empty name, not nullopt.
  std::size_t n = 0;
  while (n < line.size() && !is_blank(line[n])) ++n;
  return line.substr(0, n);
}

std::optional<std::size_t> find_label(const std::vector<std::string>& lines,
                                      std::string_view label) {
  if (label.empty()) return std::nullopt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = label_name(lines[i]);
    if (name && sys::equal_ignoring_case(*name, label)) return i;
  }
  return std::nullopt;
}

}  // namespace tunecut::batchsh
