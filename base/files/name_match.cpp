// Names match without regard to case, as on DOS: a directory's listing under the one name
// rule of base/sys, and the path that a name's parts stand for.
#include "base/files/name_match.h"

#include "base/sys/name_rule.h"

namespace tunecut {

std::string match_name(TextFileSystem& file_system, const std::string& directory,
                       const std::string& name) {
  std::vector<std::string> entries;
  if (file_system.list_directory(directory, entries) != 0) return name;
  std::vector<std::string> matches = sys::names_in_rule_order(entries, name);
  return matches.empty() ? name : matches.front();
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
