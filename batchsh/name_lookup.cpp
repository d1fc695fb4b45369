// Case-blind name lookup under the shared name rule, and the command search.
#include "batchsh/name_lookup.h"

#include <algorithm>
#include <map>

#include "base/sys/ascii_case.h"
#include "base/sys/name_rule.h"

namespace tunecut::batchsh {
namespace {

using sys::ends_with_ignoring_case;

bool is_wanted(EntryKind kind, Wanted wanted) {
  if (wanted == Wanted::executable) return kind == EntryKind::executable;
  return kind != EntryKind::none && kind != EntryKind::directory;
}

// One lookup's view of the directories: each listed at most once, under whatever name it
// is reached, and only when the exact spelling of a name is missing.
class Finder {
 public:
  explicit Finder(ShellFileSystem& fs) : fs_(fs) {}

  // The paths of the entries that spell name in another case, in the rule's order (byte
  // order). The exact spelling is left to the caller: it is looked at even when the
  // directory cannot be listed.
  std::vector<std::string> case_matches(const std::string& dir, std::string_view name) {
    const std::string key = fs_.directory_key(dir);
    auto it = listings_.find(key);
    if (it == listings_.end()) {
      auto names = fs_.list_directory(dir);
      it = listings_.emplace(key, names ? std::move(*names) : std::vector<std::string>{}).first;
    }
    std::vector<std::string> found;
    for (const auto& entry : sys::names_in_rule_order(it->second, name)) {
      if (entry != name) found.push_back(join_name(dir, entry));
    }
    return found;
  }

  std::optional<std::string> find(const std::string& dir, std::string_view name, Wanted wanted) {
    if (name.empty()) return std::nullopt;
    std::string exact = join_name(dir, name);
    if (is_wanted(fs_.entry_kind(exact), wanted)) return exact;
    for (auto& path : case_matches(dir, name)) {
      if (is_wanted(fs_.entry_kind(path), wanted)) return path;
    }
    return std::nullopt;
  }

  // The batch file that name stands for in dir. Several entries that answer to it (names
  // that differ only in case) make it ambiguous: none of them is taken, since the one that
  // the host would pick may not be the one that was meant.
  CommandTarget find_batch(const std::string& dir, std::string_view name) {
    if (name.empty()) return {};
    std::vector<std::string> paths;
    std::string exact = join_name(dir, name);
    if (is_wanted(fs_.entry_kind(exact), Wanted::any_file)) paths.push_back(exact);
    for (auto& path : case_matches(dir, name)) {
      if (is_wanted(fs_.entry_kind(path), Wanted::any_file)) paths.push_back(path);
    }
    if (paths.empty()) return {};
    if (paths.size() > 1) return {CommandTarget::ambiguous, exact};
    return {CommandTarget::batch_file, paths.front()};
  }

  ShellFileSystem& fs() { return fs_; }

 private:
  ShellFileSystem& fs_;
  std::map<std::string, std::vector<std::string>> listings_;
};

std::string_view without_program_ending(std::string_view name) {
  if (sys::ends_with_ignoring_case(name, ".exe") || sys::ends_with_ignoring_case(name, ".com")) {
    return name.substr(0, name.size() - 4);
  }
  return {};
}

bool has_ending(std::string_view name) { return name.find('.') != std::string_view::npos; }

// Looks for name in each of dirs in turn: the program first, then the forms that DOS
// would also run. batch_dir: a directory where only batch files are looked for, first.
CommandTarget search(Finder& finder, const std::vector<std::string>& dirs, std::string_view name,
                     const std::optional<std::string>& batch_dir = std::nullopt) {
  const bool bat_named = sys::ends_with_ignoring_case(name, ".bat");
  const std::string bat = bat_named ? std::string(name) : std::string(name) + ".bat";
  if (batch_dir && (bat_named || !has_ending(name))) {
    if (CommandTarget t = finder.find_batch(*batch_dir, bat); t.kind != CommandTarget::none)
      return t;
  }
  if (bat_named) {
    for (const auto& dir : dirs) {
      if (CommandTarget t = finder.find_batch(dir, name); t.kind != CommandTarget::none) return t;
    }
    return {};
  }
  for (const auto& dir : dirs) {
    if (auto p = finder.find(dir, name, Wanted::executable)) return {CommandTarget::program, *p};
    if (!has_ending(name)) {
      if (CommandTarget t = finder.find_batch(dir, bat); t.kind != CommandTarget::none) return t;
    }
  }
  std::string_view bare = without_program_ending(name);
  if (!bare.empty() && bare.back() != '/') {
    for (const auto& dir : dirs) {
      if (auto p = finder.find(dir, bare, Wanted::executable)) return {CommandTarget::program, *p};
    }
  }
  return {};
}

}  // namespace

NameParts split_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  std::string_view dir = slash == 0 ? std::string_view("/") : path.substr(0, slash);
  return {std::string(dir), std::string(path.substr(slash + 1))};
}

std::string join_name(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::vector<std::string> path_directories(std::string_view path_list) {
  std::vector<std::string> dirs;
  while (true) {
    std::size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    if (!dir.empty()) dirs.emplace_back(dir);
    if (colon == std::string_view::npos) return dirs;
    path_list.remove_prefix(colon + 1);
  }
}

std::optional<std::string> find_entry(ShellFileSystem& fs, std::string_view name, Wanted wanted) {
  Finder finder(fs);
  NameParts parts = split_name(name);
  return finder.find(parts.dir, parts.name, wanted);
}

std::vector<std::string> find_all_entries(ShellFileSystem& fs, std::string_view name) {
  Finder finder(fs);
  NameParts parts = split_name(name);
  std::vector<std::string> found;
  if (parts.name.empty()) return found;
  std::string exact = join_name(parts.dir, parts.name);
  // The exact spelling is looked at even when the directory cannot be listed.
  if (is_wanted(fs.entry_kind(exact), Wanted::any_file)) found.push_back(exact);
  for (auto& path : finder.case_matches(parts.dir, parts.name)) {
    if (is_wanted(fs.entry_kind(path), Wanted::any_file)) found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

CommandTarget find_command(ShellFileSystem& fs, std::string_view word, std::string_view path_list) {
  Finder finder(fs);
  if (word.find('/') != std::string_view::npos) {
    NameParts parts = split_name(word);
    return search(finder, {parts.dir}, parts.name);
  }
  // Batch files in the current directory first, as DOS looks; programs never from there.
  return search(finder, path_directories(path_list), word, std::string());
}

}  // namespace tunecut::batchsh
