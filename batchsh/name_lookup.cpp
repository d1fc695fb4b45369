// Case-blind name lookup under the shared name rule.
#include "batchsh/name_lookup.h"

#include <algorithm>

#include "base/sys/name_rule.h"

namespace tunecut::batchsh {
namespace {

// Anything but Wanted::executable takes every existing entry that is not a directory, executables
// included.
bool is_wanted(EntryKind kind, Wanted wanted) {
  if (wanted == Wanted::executable) return kind == EntryKind::executable;
  return kind != EntryKind::none && kind != EntryKind::directory;
}

}  // namespace

// "/gzip" gives "/" and "gzip", "bin/gzip" gives "bin" and "gzip", a bare "gzip" gives an empty
// dir. "bin/" gives an empty name, for which the lookups find nothing.
NameParts split_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  std::string_view dir = slash == 0 ? std::string_view("/") : path.substr(0, slash);
  return {std::string(dir), std::string(path.substr(slash + 1))};
}

// An empty dir must add no slash, or a relative name would become one under the root.
std::string join_name(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// Gives paths in the rule's order without looking at their kind; the callers do that. A directory
// that cannot be listed is stored as empty, so this object does not ask for it again.
std::vector<std::string> CaseBlindLookup::case_matches(const std::string& dir,
                                                       std::string_view name) {
  const std::string key = fs_.directory_key(dir);
  auto it = listings_.find(key);
  if (it == listings_.end()) {
    auto names = fs_.list_directory(dir);
    it = listings_.emplace(key, names ? std::move(*names) : std::vector<std::string>{}).first;
  }
  std::vector<std::string> found;
  for (const auto& entry : sys::names_in_rule_order(it->second, name)) {
    // The callers try the exact spelling themselves; left in, it would appear twice in
    // all_entries.
    if (entry != name) found.push_back(join_name(dir, entry));
  }
  return found;
}

std::optional<std::string> CaseBlindLookup::first_entry(const std::string& dir,
                                                        std::string_view name, Wanted wanted) {
  if (name.empty()) return std::nullopt;
  std::string exact = join_name(dir, name);
  // The exact spelling wins, and a hit here saves listing the directory.
  if (is_wanted(fs_.entry_kind(exact), wanted)) return exact;
  for (auto& path : case_matches(dir, name)) {
    if (is_wanted(fs_.entry_kind(path), wanted)) return path;
  }
  return std::nullopt;
}

// Unlike first_entry, this goes through the listing even when the exact spelling exists.
std::vector<std::string> CaseBlindLookup::all_entries(const std::string& dir, std::string_view name,
                                                      Wanted wanted) {
  std::vector<std::string> found;
  if (name.empty()) return found;
  std::string exact = join_name(dir, name);
  if (is_wanted(fs_.entry_kind(exact), wanted)) found.push_back(exact);
  for (auto& path : case_matches(dir, name)) {
    if (is_wanted(fs_.entry_kind(path), wanted)) found.push_back(path);
  }
  return found;
}

std::optional<std::string> find_entry(ShellFileSystem& fs, std::string_view name, Wanted wanted) {
  NameParts parts = split_name(name);
  return CaseBlindLookup(fs).first_entry(parts.dir, parts.name, wanted);
}

std::vector<std::string> find_all_entries(ShellFileSystem& fs, std::string_view name) {
  NameParts parts = split_name(name);
  std::vector<std::string> found =
      CaseBlindLookup(fs).all_entries(parts.dir, parts.name, Wanted::any_file);
  // Byte order replaces the exact-first order: "CDCLIP" comes before "cdclip" whichever was asked
  // for.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tunecut::batchsh
