// Real processes through the runner: statuses, signals, output, environment, failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>

#include "batchsh/program_runner.h"
#include "batchsh/shell_file_system.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// Each test runs a program through the real runner, mostly a small shell script written to a
// temporary folder, and checks the ProgramOutcome. The calls leave finish at its default, so the
// program is a child that is waited for, and the test process stands in for the interpreter.
// Signal dispositions and the environment belong to that whole process, so a test that changes
// them puts them back.
constexpr fs::perms program_perms = fs::perms::owner_all;

class ProgramRunnerTest : public ::testing::Test {
 protected:
  std::string script(const std::string& name, const std::string& body) {
    return tmp_.write(name, "#!/bin/sh\n" + body + "\n", program_perms).string();
  }
  ProgramOutcome run(const std::string& path, const std::vector<std::string>& argv = {"prog"},
                     Output* output = nullptr) {
    return runner_->run_program(path, argv, output);
  }

  TempDir tmp_;
  std::unique_ptr<ProgramRunner> runner_ = make_posix_program_runner();
};

TEST_F(ProgramRunnerTest, ExitStatusesAndSignals) {
  struct Case {
    std::string body;
    int status;
    bool stopped_by_user;
  };
  // A signal gives 128 plus its number, so SIGTERM (15) gives 143, yet only SIGINT and SIGQUIT
  // count as the user's stop.
  const Case cases[] = {
      {"exit 0", 0, false},
      {"exit 3", 3, false},
      {"exit 255", 255, false},
      {"kill -INT $$", 128 + SIGINT, true},
      {"kill -QUIT $$", 128 + SIGQUIT, true},
      {"kill -TERM $$", 128 + SIGTERM, false},
  };
  for (const auto& c : cases) {
    ProgramOutcome o = run(script("p", c.body));
    EXPECT_TRUE(o.started) << "body=" << c.body;
    EXPECT_EQ(o.status, c.status) << "body=" << c.body;
    EXPECT_EQ(o.stopped_by_user, c.stopped_by_user) << "body=" << c.body;
  }
}

TEST_F(ProgramRunnerTest, ArgumentsEnvironmentAndOutputReachTheProgram) {
  ::setenv("BATCHSH_TEST_VALUE", "passed through", 1);
  auto files = make_posix_shell_file_system();
  std::string out_path = (tmp_ / "out.txt").string();
  auto out = files->open_output(out_path, OutputMode::replace);
  ASSERT_NE(out, nullptr);
  // printf uses its format again for each argument, so every value gets its own brackets and "[a
  // b]" proves that the blank did not split it.
  std::string prog = script("p", "printf '[%s]' \"$0\" \"$@\" \"$BATCHSH_TEST_VALUE\"");
  ProgramOutcome o = run(prog, {"p.exe", "a b", "/x=1"}, out.get());
  out.reset();
  EXPECT_EQ(o.status, 0);
  // argv[0] reaches a script as its own path; the arguments stand as given.
  EXPECT_EQ(testing::read_file(out_path), "[" + prog + "][a b][/x=1][passed through]");
  ::unsetenv("BATCHSH_TEST_VALUE");
}

TEST_F(ProgramRunnerTest, InterpreterOutlivesKeyboardSignalsWhileItWaits) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  // The program sends SIGINT to the interpreter (this test) and ends normally.
  ProgramOutcome o = run(script("p", "kill -INT $PPID; kill -QUIT $PPID; exit 4"));
  // Reaching this line shows that the signals did not end the test process; the status comes from
  // the script's own end alone.
  EXPECT_EQ(o.status, 4);
  EXPECT_FALSE(o.stopped_by_user);
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ProgramRunnerTest, SignalIgnoredAtStartStaysIgnoredForTheProgram) {
  struct sigaction ignore {
  }, old{};
  // The runner must not put a signal back at default that it found ignored. The script's kill then
  // does nothing and it reaches exit 5; at default it would end with 128 + SIGINT.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old);
  ProgramOutcome o = run(script("p", "kill -INT $$; exit 5"));
  ::sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(o.status, 5);
}

TEST_F(ProgramRunnerTest, StartFailures) {
  // Written without program_perms: the file exists, but exec refuses it.
  std::string plain = tmp_.write("plain", "#!/bin/sh\n").string();
  ProgramOutcome o = run(plain);
  EXPECT_FALSE(o.started);
  EXPECT_EQ(o.start_error, EACCES);
  o = run((tmp_ / "missing").string());
  EXPECT_FALSE(o.started);
  EXPECT_EQ(o.start_error, ENOENT);
}

}  // namespace
}  // namespace tunecut::batchsh
