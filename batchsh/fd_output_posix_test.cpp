// Output on a file descriptor: a write that takes nothing and a reader that went away are
// failures that the interpreter sees, never an endless loop or a signal.
#include "batchsh/fd_output_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "testing/pipe_without_reader.h"
#include "testing/scripted_write.h"

namespace tunecut::batchsh {
namespace {

TEST(FdOutput, WritesEverythingThroughShortAndInterruptedWrites) {
  testing::ScriptedWrite stand_in({-EINTR, 4, 2, 100});
  FdOutput out(7, false);
  EXPECT_TRUE(out.write("echo line\r\n"));
  EXPECT_EQ(stand_in.taken(), "echo line\r\n");
}

TEST(FdOutput, AWriteThatTakesNothingIsAFailureAtOnce) {
  struct Case {
    std::vector<long> answers;  // then nothing but writes that take nothing
    std::size_t calls;
  };
  for (const Case& c : {Case{{}, 1}, Case{{3}, 2}}) {
    std::vector<long> answers = c.answers;
    answers.resize(2 * testing::ScriptedWrite::most_calls, 0);
    testing::ScriptedWrite stand_in(answers);
    FdOutput out(7, false);
    EXPECT_FALSE(out.write("Reading Track 005\r\n"));
    EXPECT_EQ(stand_in.calls(), c.calls) << "the write kept trying";
  }
}

TEST(FdOutput, AReaderThatWentAwayIsAFailureNotASignal) {
  const testing::PipeWithoutReader pipe;
  FdOutput out(pipe.write_end(), false);
  EXPECT_FALSE(out.write("echo\r\n"));
}

}  // namespace
}  // namespace tunecut::batchsh
