// Whole writes through a real pipe: large writes complete, a closed pipe is a failure and
// not a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/sys/fd_write.h"

namespace tunecut {
namespace {

TEST(FdWrite, LargeWriteArrivesWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes(1 << 20, 'q');  // more than a pipe holds: several short writes
  std::string got;
  std::thread reader([&] {
    char buf[8192];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  });
  EXPECT_TRUE(write_fully(fds[1], bytes));
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(got, bytes);
}

TEST(FdWrite, ClosedPipeFailsWithoutSignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);  // the default action would end the test binary
  EXPECT_FALSE(write_fully(fds[1], "abc"));
  EXPECT_FALSE(write_fully(fds[1], "abc"));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no SIGPIPE left waiting";
  sigaction(SIGPIPE, &old, nullptr);
  ::close(fds[1]);
  EXPECT_FALSE(write_fully(-1, "abc"));
}

}  // namespace
}  // namespace tunecut
