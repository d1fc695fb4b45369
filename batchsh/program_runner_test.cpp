// A child's end as the interpreter reads it: a failed start, a lost child, an ending.
#include "batchsh/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace tunecut::batchsh {
namespace {

TEST(ProgramOutcome, FailedStartLostChildAndEnding) {
  struct Case {
    sys::ChildEnd end;
    bool started;
    int start_error;
    int status;
    bool stopped_by_user;
  };
  const Case cases[] = {
      {{ENOENT, false, {}}, false, ENOENT, 0, false},
      // Lost: it ran, and without its status it counts as failed.
      {{0, true, {}}, true, 0, 1, false},
      {{0, false, {0, false}}, true, 0, 0, false},
      {{0, false, {128 + SIGINT, true}}, true, 0, 128 + SIGINT, true},
  };
  for (const Case& c : cases) {
    ProgramOutcome o = outcome_of(c.end);
    EXPECT_EQ(o.started, c.started) << "case " << &c - cases;
    EXPECT_EQ(o.start_error, c.start_error) << "case " << &c - cases;
    EXPECT_EQ(o.status, c.status) << "case " << &c - cases;
    EXPECT_EQ(o.stopped_by_user, c.stopped_by_user) << "case " << &c - cases;
  }
}

}  // namespace
}  // namespace tunecut::batchsh
