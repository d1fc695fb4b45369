// Temporary files and folders that their maker holds locked (flock) while it uses them, so
// that a later run can tell what a killed run left, which nobody holds any more, from what
// a live run still uses, and sweep the leftovers away.
#pragma once

#include <string>
#include <string_view>

namespace tunecut::sys {

enum class TempKind { file, folder };

// A temporary made by make_locked_temp.
struct LockedTemp {
  int fd = -1;       // the file or folder itself, open and locked; -1 when none was kept
  std::string name;  // the pattern with its XXXXXX filled in
  int error = 0;     // with fd -1: the errno of the mkstemp or mkdtemp that failed, or 0
                     // when each one made was taken by another run's sweep before it was kept
};

// Makes a new file (mode 0600, open for reading and writing) or folder (mode 0700) from
// `pattern`, a name ending in XXXXXX, and takes its lock. Another run's sweep may take the
// new one before it is locked: it is made anew, up to 10 times, until the locked one is
// still the one under its name. Where the file system has no locks it is kept unlocked
// (no sweep can lock it there either). The descriptor does not pass to child programs.
LockedTemp make_locked_temp(const std::string& pattern, TempKind kind);

// True when `fd`, opened as `name` in the folder open as `folder_fd`, is a temporary that a
// killed run left: a file or folder as `kind` says, of this user, whose lock could be
// taken (fd holds it from now on) and that is still the one under `name`, not another put
// there since it was opened.
bool is_abandoned(int folder_fd, const char* name, int fd, TempKind kind);

// Removes every abandoned temporary of `kind` in `folder` whose name `is_temp_name`
// accepts, a folder with all it holds, each while its lock is held. Symbolic links are
// never followed. A folder that cannot be read is
// left alone: making the new temporary tells what is wrong with it.
void sweep_abandoned_temps(const std::string& folder, TempKind kind,
                           bool (*is_temp_name)(std::string_view name));

}  // namespace tunecut::sys
