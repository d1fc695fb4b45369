// The one place where a failed file system call (its errno value) becomes a numbered error.
// The host's errno takes the place of DOS's critical-error interface and error codes.
#include "base/error/errno_error.h"

#include <cerrno>

namespace tunecut {
namespace {

// Failures the device-error rule numbers, whatever the call: the disk or the unit itself.
ErrorNumber device_rule_error(int err) {
  switch (err) {
    case EROFS:    // write-protected disk
    case ETXTBSY:  // the file is in use as a running program
    case EBUSY:
    case EAGAIN:  // a lock stands on the file
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return 70;  // write protection, or a sharing or lock violation
    case ENXIO:
    case ENODEV:
      return 68;  // unit that no driver serves (a pipe without reader included)
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return 71;  // drive not ready: no medium in it
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return 72;  // medium of a kind the drive does not know
#endif
    case EIO:
      return 57;
    default:
      return 0;
  }
}

// Failures that mean the same for every call on a disk file.
ErrorNumber file_error(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;  // no room left: what a short write means
    case EMFILE:
    case ENFILE:
      return 67;  // no free handle
    case ENOMEM:
      return 7;
    case ENAMETOOLONG:
      return 64;  // the host's limit on names and paths
    case ENOENT:
    case ENOTDIR:
      return 76;  // a directory of the path is missing (or is no directory)
    case EACCES:
    case EPERM:
    case EISDIR:  // a directory of that name
    case ELOOP:
      return 75;  // a symbolic link at the name, which is never followed
    default:
      return 0;
  }
}

}  // namespace

ErrorNumber error_for_errno(int err, FileCall call, bool on_device) {
  if (ErrorNumber n = device_rule_error(err)) return n;
  if (on_device && (call == FileCall::write || call == FileCall::close)) return 57;
  if (ErrorNumber n = file_error(err)) return n;
  switch (call) {
    case FileCall::open:
      return 67;  // DOS's answer to any other refused open
    case FileCall::seek:
      return 63;
    case FileCall::write:
    case FileCall::close:
      return 75;
  }
  return 75;
}

}  // namespace tunecut
