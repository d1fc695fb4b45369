// How open_output reads a file name: device names, the drive, the parts of the path and
// the character rules, and the full path that the name stands for.
#include "base/files/file_name.h"

#include <array>

#include "base/error/error.h"
#include "base/sys/ascii_case.h"

namespace tunecut {
namespace {

// The dot and both separators are missing here because they have rules of their own. A space is
// allowed.
constexpr std::string_view forbidden_characters = "\"+,:;<=>[]|*?";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A part may hold one dot at most: "A.B" passes, "A.B.C" and "..A" raise 64. Without a dot both
// searches give npos and agree.
void check_part(const std::string& part) {
  if (part == "." || part == "..") return;
  if (part.starts_with("..")) raise_error(64);
  if (part.find('.') != part.rfind('.')) raise_error(64);
}

}  // namespace

bool is_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 9> devices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                           "LPT1", "LPT2", "LPT3", "PIPE"};
  // The colon must be the fifth character, and whatever follows is ignored: "com1:9600" is a
  // device name, "COM1" is not.
  if (name.size() < 5 || name[4] != ':') return false;
  std::string first_four;
  for (char c : name.substr(0, 4)) first_four += sys::to_upper_ascii(c);
  for (std::string_view device : devices)
    if (first_four == device) return true;
  return false;
}

FileName read_file_name(std::string_view name) {
  // This comes before the character check, which would refuse the colon with 64: "A:X" raises 68,
  // "AB:X" raises 64. Device names such as "SCRN:" also fail here, so they must be sorted out
  // beforehand.
  if (name.size() >= 2 && name[1] == ':') raise_error(68);
  FileName result;
  result.is_absolute = !name.empty() && is_separator(name[0]);
  std::string part;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127 || forbidden_characters.find(c) != std::string_view::npos)
      raise_error(64);
    if (is_separator(c)) {
      // Repeated or leading separators produce no empty parts.
      if (!part.empty()) {
        check_part(part);
        result.parts.push_back(part);
        part.clear();
      }
    } else {
      part += sys::to_upper_ascii(c);
    }
  }
  // The last part has no separator after it to store it in the loop.
  if (!part.empty()) {
    check_part(part);
    result.parts.push_back(part);
  }
  result.ends_in_separator = !name.empty() && is_separator(name.back());
  return result;
}

// Parts from the current directory keep their case and are marked false; those from the name are
// marked true. "/home/u" with "..\A" gives home, A.
std::vector<PathPart> full_path_parts(const std::string& current_directory, const FileName& name) {
  std::vector<PathPart> parts;
  if (!name.is_absolute) {
    std::size_t start = 0;
    while (start < current_directory.size()) {
      std::size_t end = current_directory.find('/', start);
      if (end == std::string::npos) end = current_directory.size();
      if (end > start) parts.push_back({current_directory.substr(start, end - start), false});
      start = end + 1;
    }
  }
  for (const std::string& part : name.parts) {
    if (part == ".") continue;
    if (part == "..") {
      // Climbing above the root is an error, not a stay at the root.
      if (parts.empty()) raise_error(64);
      parts.pop_back();
      continue;
    }
    parts.push_back({part, true});
  }
  return parts;
}

std::string join_path(const std::vector<PathPart>& parts, bool ends_in_separator) {
  std::string path;
  for (const PathPart& part : parts) path += "/" + part.name;
  // No parts at all means the root, "/", with a single slash even when ends_in_separator is set.
  if (path.empty() || ends_in_separator) path += "/";
  return path;
}

}  // namespace tunecut
