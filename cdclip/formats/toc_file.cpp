// Reads the data file lines of a TOC file.
#include "cdclip/formats/toc_file.h"

#include <algorithm>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// The next word of `s`, or the next quoted text without its quotes, taken off it.
std::string_view next_token(std::string_view& s) {
  s = skip_blanks(s);
  if (s.starts_with('"')) {
    const std::size_t close = s.find('"', 1);
    const std::string_view token =
        s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    s.remove_prefix(close == std::string_view::npos ? s.size() : close + 1);
    return token;
  }
  std::size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  const std::string_view token = s.substr(0, end);
  s.remove_prefix(end);
  return token;
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// A TOC length or position in bytes: mm:ss:ff (sectors of 2352 bytes) or a count of
// samples (4 bytes each).
std::optional<std::uint64_t> bytes_of_time(std::string_view text) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) {
    const auto samples = whole_number(text);
    if (!samples) return std::nullopt;
    return *samples * 4;
  }
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto minutes = whole_number(text.substr(0, first));
  const auto seconds = whole_number(text.substr(first + 1, second - first - 1));
  const auto sectors = whole_number(text.substr(second + 1));
  if (!minutes || !seconds || !sectors || *minutes > 9999) return std::nullopt;
  return ((*minutes * 60 + *seconds) * 75 + *sectors) * 2352;
}

}  // namespace

bool has_toc_ending(std::string_view path) {
  return path.size() > 4 && sys::ends_with_ignoring_case(path, ".toc");
}

namespace {

// Where the quoted name of a FILE, AUDIOFILE or DATAFILE line begins (after its opening
// quote); none for any other line.
std::optional<std::size_t> data_file_name_at(std::string_view line) {
  const std::string_view body = skip_blanks(line);
  const std::string_view word = body.substr(0, std::min(body.find_first_of(" \t\""), body.size()));
  if (!sys::equal_ignoring_case(word, "FILE") && !sys::equal_ignoring_case(word, "AUDIOFILE") &&
      !sys::equal_ignoring_case(word, "DATAFILE"))
    return std::nullopt;
  const std::size_t quote = line.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  return quote + 1;
}

// Calls `each` with every line of `text` (without its line end) and whether one followed.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    each(text.substr(0, end), end != std::string_view::npos);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

}  // namespace

std::string toc_with_folder(std::string_view text, const std::string& folder) {
  std::string out;
  for_each_line(text, [&](std::string_view line, bool ended) {
    const auto name = data_file_name_at(line);
    if (name && *name < line.size() && line[*name] != '/') {
      out.append(line.substr(0, *name)).append(folder).append("/");
      out.append(line.substr(*name));
    } else {
      out.append(line);
    }
    if (ended) out += '\n';
  });
  return out;
}

std::vector<std::string> toc_data_file_names(std::string_view text) {
  std::vector<std::string> names;
  for_each_line(text, [&](std::string_view line, bool) {
    const auto name = data_file_name_at(line);
    if (!name) return;
    const std::size_t close = line.find('"', *name);
    if (close != std::string_view::npos) names.emplace_back(line.substr(*name, close - *name));
  });
  return names;
}

std::vector<TocFilePart> toc_file_parts(std::string_view text) {
  std::vector<TocFilePart> parts;
  int track = 0;
  int pieces_of_track = 0;
  std::size_t first_part_of_track = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
      line = line.substr(0, comment);
    const std::string word = sys::to_upper_ascii(next_token(line));
    if (word == "TRACK") {
      ++track;
      pieces_of_track = 0;
      first_part_of_track = parts.size();
      continue;
    }
    const bool is_file = word == "FILE" || word == "AUDIOFILE";
    if (track == 0 || !(is_file || word == "DATAFILE" || word == "SILENCE" || word == "ZERO"))
      continue;
    if (++pieces_of_track > 1)
      for (std::size_t i = first_part_of_track; i < parts.size(); ++i)
        parts[i].is_only_part = false;
    if (word == "SILENCE" || word == "ZERO") continue;
    TocFilePart part;
    part.track = track;
    part.is_only_part = pieces_of_track == 1;
    part.file = next_token(line);
    std::string_view token = next_token(line);
    if (token.starts_with('#')) {
      const auto offset = whole_number(token.substr(1));
      if (!offset) continue;
      part.start_bytes = *offset;
      token = next_token(line);
    }
    if (is_file) {
      const auto start = bytes_of_time(token);
      if (!start) continue;
      part.start_bytes += *start;
      token = next_token(line);
    }
    if (!token.empty()) {
      const auto length = bytes_of_time(token);
      if (!length) continue;
      part.length_bytes = length;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace tunecut::cdclip
