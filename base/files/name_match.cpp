// Names match without regard to case, as on DOS: which entry of a directory a name means.
#include "base/files/name_match.h"

#include <algorithm>

namespace tunecut {
namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

std::string match_name(TextFileSystem& file_system, const std::string& directory,
                       const std::string& name) {
  std::vector<std::string> entries;
  if (file_system.list_directory(directory, entries) != 0) return name;
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == name) return name;
    if (same_ignoring_case(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best != nullptr ? *best : name;
}

std::string matched_path(TextFileSystem& file_system, const std::vector<PathPart>& parts,
                         bool ends_in_separator) {
  std::vector<PathPart> matched;
  for (const PathPart& part : parts) {
    std::string directory = join_path(matched, false);
    matched.push_back(
        {part.given ? match_name(file_system, directory, part.name) : part.name, part.given});
  }
  return join_path(matched, ends_in_separator);
}

}  // namespace tunecut
