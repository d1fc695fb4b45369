// What a command word runs: the batch file or program it names, looked for in the current
// directory and along PATH.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

// The directories of a PATH value in order. Empty entries are dropped: on POSIX they stand
// for the current directory, and programs are not taken from there unasked.
std::vector<std::string> path_directories(std::string_view path_list);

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
// Names match without regard to case as find_entry matches them. A batch file is taken
// only where one file answers to its name: several spellings of it in one directory give
// ambiguous.
CommandTarget find_command(ShellFileSystem& fs, std::string_view word, std::string_view path_list);

}  // namespace tunecut::batchsh
