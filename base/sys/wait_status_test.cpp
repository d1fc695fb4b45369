// Wait statuses as the system encodes them: exits, ending signals, a core dump.
#include "base/sys/wait_status.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace tunecut::sys {
namespace {

TEST(WaitStatus, ExitStatusOrSignalAndTheKeyboardStop) {
  // The bit a wait status carries beside the signal number when a core was written; W_EXITCODE
  // leaves it clear, so the rows add it by hand. WTERMSIG masks it off: SIGSEGV, 11 on Linux,
  // arrives as 0x8B and still reads as 128 + 11 = 139.
  constexpr int core_dumped = 0x80;
  struct Case {
    int wait_status;
    int status;
    bool stopped_by_user;
  };
  const Case cases[] = {
      {W_EXITCODE(0, 0), 0, false},
      {W_EXITCODE(3, 0), 3, false},
      {W_EXITCODE(255, 0), 255, false},
      {W_EXITCODE(0, SIGINT), 128 + SIGINT, true},
      {W_EXITCODE(0, SIGQUIT) | core_dumped, 128 + SIGQUIT, true},
      {W_EXITCODE(0, SIGTERM), 128 + SIGTERM, false},
      {W_EXITCODE(0, SIGKILL), 128 + SIGKILL, false},
      {W_EXITCODE(0, SIGSEGV) | core_dumped, 128 + SIGSEGV, false},
  };
  for (const Case& c : cases) {
    ChildStatus child = read_wait_status(c.wait_status);
    // No trace names the row, so the raw status in the message tells which one failed.
    EXPECT_EQ(child.status, c.status) << "wait status " << c.wait_status;
    EXPECT_EQ(child.stopped_by_user, c.stopped_by_user) << "wait status " << c.wait_status;
  }
}

}  // namespace
}  // namespace tunecut::sys
