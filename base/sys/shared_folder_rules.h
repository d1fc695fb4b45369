// Opening a file by name for writing under the rules that guard a shared folder, whatever
// the kernel's own setting of them (fs.protected_symlinks, fs.protected_regular).
#pragma once

#include <sys/types.h>

#include <string>

namespace tunecut::sys {

// A shared folder: sticky, and writable by users other than its owner (group or others).
// There, any user may put a name that the others then open; these rules take such a name
// out of their hands:
//  - a symbolic link is followed only when it is the opener's or the folder owner's, in
//    every part of the path (a link is never followed where flags hold O_NOFOLLOW);
//  - an existing file is opened only when it is the opener's or the folder owner's.
// Elsewhere the path is opened as open(2) opens it. flags and mode are open(2)'s; O_TRUNC
// empties the file only once it has passed. A name the rules refuse fails with EACCES, as
// the kernel's rules fail, and nothing is written to what stands there, nor is it emptied.
// Gives the descriptor, or -1 with errno set. Interrupted calls are made again.
int open_by_name(const std::string& path, int flags, mode_t mode);

}  // namespace tunecut::sys
