// Finding the file that a DOS name names: case-blind matching in a directory, the batch
// file and program search, and the PATH list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/batchsh/shell_file_system.h"

namespace tunecut::batchsh {

// "dir/name" -> {"dir", "name"}; "name" -> {"", "name"}; "/name" -> {"/", "name"}.
struct NameParts {
  std::string dir;
  std::string name;
};
NameParts split_name(std::string_view path);
std::string join_name(std::string_view dir, std::string_view name);

// The directories of a PATH value in order. Empty entries are dropped: on POSIX they stand
// for the current directory, and programs are not taken from there unasked.
std::vector<std::string> path_directories(std::string_view path_list);

enum class Wanted { any_file, executable };

// The path of the entry that name (which may hold a directory part) stands for: the exact
// spelling when it exists and is wanted, else the first entry (in byte order) that differs
// from it only in case. Directories are never wanted.
std::optional<std::string> find_entry(ShellFileSystem& fs, std::string_view name, Wanted wanted);

// Every non-directory entry that name stands for without regard to case, in byte order.
std::vector<std::string> find_all_entries(ShellFileSystem& fs, std::string_view name);

struct CommandTarget {
  enum Kind { none, batch_file, program } kind = none;
  std::string path;
};

// What a command word runs.
// - A name ending in ".bat": that batch file in the current directory, else along PATH.
// - Any other name: a program along PATH only, never from the current directory unasked;
//   a name ending in ".exe" or ".com" that is found nowhere is looked for without its
//   ending ("cdclip.exe" finds cdclip). A bare name also finds NAME.bat along PATH.
// - A name with a "/" is looked up there only, with the same endings.
CommandTarget find_command(ShellFileSystem& fs, std::string_view word, std::string_view path_list);

}  // namespace tunecut::batchsh
