// Names match without regard to case, as on DOS: a directory's listing under the one name
// rule of base/sys, and the path that a name's parts stand for.
#include "base/files/name_match.h"

#include "base/sys/name_rule.h"

namespace tunecut {

std::string match_name(TextFileSystem& file_system, const std::string& directory,
                       const std::string& name) {
  std::vector<std::string> entries;
  if (file_system.list_directory(directory.empty() ? "." : directory, entries) != 0) return name;
  std::vector<std::string> matches = sys::names_in_rule_order(entries, name);
  return matches.empty() ? name : matches.front();
}

std::string in_directory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string matched_path(TextFileSystem& file_system, const std::vector<PathPart>& parts,
                         bool ends_in_separator, bool relative) {
  std::string path = relative ? "" : "/";
  for (const PathPart& part : parts)
    path = in_directory(path, part.given ? match_name(file_system, path, part.name) : part.name);
  if (relative && path.empty()) return ends_in_separator ? "./" : ".";
  if (ends_in_separator && path.back() != '/') path += '/';
  return path;
}

}  // namespace tunecut
