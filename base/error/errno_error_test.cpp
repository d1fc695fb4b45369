// The errno values a POSIX file system gives, and the numbered errors they become.
#include "base/error/errno_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tunecut {
namespace {

TEST(ErrnoError, EveryFailureOfTheHostGetsItsNumber) {
  struct Case {
    int err;
    FileCall call;
    bool on_device;
    ErrorNumber expected;
  };
  const Case cases[] = {
      // The device-error rule, for every call.
      {EROFS, FileCall::open, false, 70},  // write-protected disk
      {EROFS, FileCall::write, false, 70},
      {ETXTBSY, FileCall::open, false, 70},  // sharing violation
      {EAGAIN, FileCall::write, false, 70},  // lock violation
      {EIO, FileCall::write, false, 57},
      {EIO, FileCall::close, false, 57},
      {ENXIO, FileCall::open, false, 68},  // a pipe without reader, a unit without driver
      {ENODEV, FileCall::open, false, 68},
      {ENOMEDIUM, FileCall::open, false, 71},
      {EMEDIUMTYPE, FileCall::open, false, 72},
      // A disk file.
      {ENOSPC, FileCall::write, false, 61},
      {EDQUOT, FileCall::write, false, 61},
      {EFBIG, FileCall::write, false, 61},
      {ENOSPC, FileCall::close, false, 61},  // a file system that writes at closing
      {EMFILE, FileCall::open, false, 67},
      {ENFILE, FileCall::open, false, 67},
      {ENOMEM, FileCall::open, false, 7},
      {ENAMETOOLONG, FileCall::open, false, 64},
      {ENOENT, FileCall::open, false, 76},
      {ENOTDIR, FileCall::open, false, 76},
      {EACCES, FileCall::open, false, 75},
      {EPERM, FileCall::open, false, 75},
      {EISDIR, FileCall::open, false, 75},
      {ELOOP, FileCall::open, false, 75},
      {EACCES, FileCall::write, false, 75},
      // What fits no rule: DOS's answer for the kind of call.
      {EINVAL, FileCall::open, false, 67},
      {EBADF, FileCall::write, false, 75},
      {EBADF, FileCall::close, false, 75},
      {ESPIPE, FileCall::seek, false, 63},
      {EINVAL, FileCall::seek, false, 63},
      // A device: every refused write and close is a device I/O error.
      {ENOSPC, FileCall::write, true, 57},
      {EBADF, FileCall::close, true, 57},
      {EROFS, FileCall::write, true, 70},
      {ENXIO, FileCall::open, true, 68},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_for_errno(c.err, c.call, c.on_device), c.expected)
        << "errno=" << c.err << " call=" << static_cast<int>(c.call) << " device=" << c.on_device;
}

}  // namespace
}  // namespace tunecut
