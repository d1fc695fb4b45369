// The one write loop, through a real pipe (large writes complete, a closed pipe is a
// failure and not a signal) and through a stand-in write call (interruptions, short
// writes, a write that takes nothing).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "base/sys/system_calls.h"
#include "base/sys/write_all.h"
#include "testing/pipe_without_reader.h"
#include "testing/scripted_write.h"

namespace tunecut::sys {
namespace {

TEST(WriteAll, LargeWriteArrivesWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes(1 << 20, 'q');  // more than a pipe holds: several short writes
  std::string got;
  // The reader has to run beside the write: with nobody draining the pipe, write_all would block
  // for good once it is full.
  std::thread reader([&] {
    char buf[8192];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  });
  const WriteResult result = write_all(fds[1], bytes);
  ::close(fds[1]);
  // The reader's loop ends when read gives 0, which happens only after the write end is closed, so
  // joining before that close would hang.
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.written, bytes.size());
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, ClosedPipeFailsWithoutSignal) {
  {
    const testing::PipeWithoutReader pipe;
    // The second attempt starts from the signal state the first left. A SIGPIPE still pending when
    // write_all restores the mask would be delivered then, and its default action ends the
    // process.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const WriteResult result = write_all(pipe.write_end(), "abc");
      EXPECT_EQ(result.error, EPIPE);
      EXPECT_FALSE(result.stalled);
      EXPECT_EQ(result.written, 0u);
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no SIGPIPE left waiting";
  }
  EXPECT_EQ(write_all(-1, "abc").error, EBADF);
  EXPECT_EQ(errno, EBADF) << "errno tells the failure too";
}

TEST(WriteAll, FollowsTheAnswersOfTheWriteCall) {
  struct Case {
    const char* what;
    // One answer per call: a count of bytes taken, or a negated errno for a failure.
    std::vector<long> answers;
    std::size_t written;
    int error;
    bool stalled;
    // Interrupted calls count too: -EINTR, 4, -EINTR, -EINTR, 6 is five calls for 4 + 6 = 10
    // bytes.
    std::size_t calls;
  };
  const std::string bytes = "0123456789";
  const Case cases[] = {
      {"one whole write", {10}, 10, 0, false, 1},
      {"short writes go on with the rest", {3, 3, 4}, 10, 0, false, 3},
      {"interruptions are made again", {-EINTR, 4, -EINTR, -EINTR, 6}, 10, 0, false, 5},
      {"a write of 0 ends the loop at once", {0, 0, 0}, 0, ENOSPC, true, 1},
      {"a write of 0 after some bytes", {7, 0}, 7, ENOSPC, true, 2},
      {"a failure keeps its errno", {2, -EIO}, 2, EIO, false, 2},
      {"a full disk", {-ENOSPC}, 0, ENOSPC, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to exist before write_all runs, since the loop fetches the write pointer from the table
    // once, at its start.
    testing::ScriptedWrite stand_in(c.answers);
    const WriteResult result = write_all(7, bytes);
    EXPECT_EQ(result.written, c.written);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.stalled, c.stalled);
    EXPECT_EQ(result.ok(), c.error == 0);
    EXPECT_EQ(stand_in.calls(), c.calls);
    // Catches a loop that repeats or skips bytes: after a short write of 3, the next call must
    // begin at "3".
    EXPECT_EQ(stand_in.taken(), bytes.substr(0, c.written));
  }
}

TEST(WriteAll, TheHostCallIsBackAfterTheStandIn) {
  {
    testing::ScriptedWrite stand_in({});
    EXPECT_NE(system_calls().write, &::write);
  }
  EXPECT_EQ(system_calls().write, &::write);
}

}  // namespace
}  // namespace tunecut::sys
