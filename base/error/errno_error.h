// The one place where a failed file system call (its errno value) becomes a numbered error.
#pragma once

#include "base/error/error.h"

namespace tunecut {

// The kind of call that failed: the same errno means different things for an open and a
// write (a refused open that fits no rule is 67, a refused write 75, a failed seek 63).
enum class FileCall { open, write, seek, close };

// The numbered error for errno value err of a call. on_device: the file is a character
// device or a pipe, whose refused writes and closes are device I/O errors (57).
ErrorNumber error_for_errno(int err, FileCall call, bool on_device = false);

}  // namespace tunecut
