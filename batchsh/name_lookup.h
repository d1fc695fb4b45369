// Finding the entry that a DOS name names: the last part of the name matched without
// regard to case in its directory, the exact spelling first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

// "dir/name" -> {"dir", "name"}; "name" -> {"", "name"}; "/name" -> {"/", "name"}.
struct NameParts {
  std::string dir;
  std::string name;
};
NameParts split_name(std::string_view path);
std::string join_name(std::string_view dir, std::string_view name);

enum class Wanted { any_file, executable };

// One lookup's view of the directories: each listed at most once, under whatever name it
// is reached, and only when the exact spelling of a name is missing or every spelling is
// asked for. Directories are never wanted.
class CaseBlindLookup {
 public:
  explicit CaseBlindLookup(ShellFileSystem& fs) : fs_(fs) {}

  // The path of the entry that name stands for in dir: the exact spelling when it exists
  // and is wanted, else the first entry (in byte order) that differs from it only in case.
  std::optional<std::string> first_entry(const std::string& dir, std::string_view name,
                                         Wanted wanted);

  // The paths of every wanted entry that name stands for in dir: the exact spelling first,
  // then the other spellings in byte order.
  std::vector<std::string> all_entries(const std::string& dir, std::string_view name,
                                       Wanted wanted);

 private:
  // The paths of the entries that spell name in another case, in the rule's order (byte
  // order). The exact spelling is left to the caller: it is looked at even when the
  // directory cannot be listed.
  std::vector<std::string> case_matches(const std::string& dir, std::string_view name);

  ShellFileSystem& fs_;
  std::map<std::string, std::vector<std::string>> listings_;
};

// What first_entry gives for name (which may hold a directory part).
std::optional<std::string> find_entry(ShellFileSystem& fs, std::string_view name, Wanted wanted);

// Every non-directory entry that name stands for without regard to case, in byte order.
std::vector<std::string> find_all_entries(ShellFileSystem& fs, std::string_view name);

}  // namespace tunecut::batchsh
