// Finding the file that a DOS name names: case-blind matching in a directory, the batch
// file and program search, and the PATH list.
#pragma once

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
  // ambiguous: a batch file name that several files answer to in one directory (names
  // that differ only in case); path is the name as looked for.
  enum Kind { none, batch_file, program, ambiguous } kind = none;
  std::string path;
};

// What a command word runs.
// - A name ending in ".bat": that batch file in the current directory, else along PATH.
// - A bare name (no ending): NAME.bat in the current directory, else along PATH the
//   program or NAME.bat, directory by directory.
// - Any other name: a program along PATH only, never from the current directory unasked;
//   a name ending in ".exe" or ".com" that is found nowhere is looked for without its
//   ending ("cdclip.exe" finds cdclip).
// - A name with a "/" is looked up there only, with the same endings.
// A batch file is taken only where one file answers to its name: several spellings of it
// in one directory give ambiguous.
CommandTarget find_command(ShellFileSystem& fs, std::string_view word, std::string_view path_list);

}  // namespace tunecut::batchsh
