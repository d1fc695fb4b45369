// The command search: batch files and programs in the current directory and along PATH.
#include "batchsh/command_search.h"

#include <optional>

#include "base/sys/ascii_case.h"
#include "batchsh/name_lookup.h"

namespace tunecut::batchsh {
namespace {

// The batch file that name stands for in dir. Several entries that answer to it (names
// that differ only in case) make it ambiguous: none of them is taken, since the one that
// the host would pick may not be the one that was meant.
CommandTarget find_batch(CaseBlindLookup& lookup, const std::string& dir, std::string_view name) {
  std::vector<std::string> paths = lookup.all_entries(dir, name, Wanted::any_file);
  if (paths.empty()) return {};
  if (paths.size() > 1) return {CommandTarget::ambiguous, join_name(dir, name)};
  return {CommandTarget::batch_file, paths.front()};
}

std::string_view without_program_ending(std::string_view name) {
  if (sys::ends_with_ignoring_case(name, ".exe") || sys::ends_with_ignoring_case(name, ".com")) {
    return name.substr(0, name.size() - 4);
  }
  return {};
}

bool has_ending(std::string_view name) { return name.find('.') != std::string_view::npos; }

// Looks for name in each of dirs in turn: the program first, then the forms that DOS
// would also run. batch_dir: a directory where only batch files are looked for, first.
CommandTarget search(CaseBlindLookup& lookup, const std::vector<std::string>& dirs,
                     std::string_view name,
                     const std::optional<std::string>& batch_dir = std::nullopt) {
  const bool names_batch_file = sys::ends_with_ignoring_case(name, ".bat");
  const std::string batch_name = names_batch_file ? std::string(name) : std::string(name) + ".bat";
  if (batch_dir && (names_batch_file || !has_ending(name))) {
    if (CommandTarget t = find_batch(lookup, *batch_dir, batch_name); t.kind != CommandTarget::none)
      return t;
  }
  if (names_batch_file) {
    for (const auto& dir : dirs) {
      if (CommandTarget t = find_batch(lookup, dir, name); t.kind != CommandTarget::none) return t;
    }
    return {};
  }
  for (const auto& dir : dirs) {
    if (auto p = lookup.first_entry(dir, name, Wanted::executable))
      return {CommandTarget::program, *p};
    if (!has_ending(name)) {
      if (CommandTarget t = find_batch(lookup, dir, batch_name); t.kind != CommandTarget::none)
        return t;
    }
  }
  std::string_view bare = without_program_ending(name);
  if (!bare.empty() && bare.back() != '/') {
    for (const auto& dir : dirs) {
      if (auto p = lookup.first_entry(dir, bare, Wanted::executable))
        return {CommandTarget::program, *p};
    }
  }
  return {};
}

}  // namespace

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

CommandTarget find_command(ShellFileSystem& fs, std::string_view word, std::string_view path_list) {
  CaseBlindLookup lookup(fs);
  if (word.find('/') != std::string_view::npos) {
    NameParts parts = split_name(word);
    return search(lookup, {parts.dir}, parts.name);
  }
  // Batch files in the current directory first, as DOS looks; programs never from there.
  return search(lookup, path_directories(path_list), word, std::string());
}

}  // namespace tunecut::batchsh
