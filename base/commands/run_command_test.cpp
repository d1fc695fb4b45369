// run_command: what the interpreter is given, when it is started at all, the hand-over
// around it and the errors of a failed start; first with a fake runner, then with real
// interpreters named by COMSPEC, and Ctrl-C sent to a running command.
#include "base/commands/run_command.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/commands/break_setting.h"
#include "base/commands/command_handover.h"
#include "base/commands/process.h"
#include "base/error/error.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using tunecut::testing::TempDir;

std::vector<std::string>& events() {
  static std::vector<std::string> log;
  return log;
}

class FakeProcessRunner final : public ProcessRunner {
 public:
  int start_error = 0;
  std::vector<ProcessStart> starts;

  int run_and_wait(const ProcessStart& start) override {
    events().push_back("run");
    starts.push_back(start);
    return start_error;
  }
};

// The number of the error a call raised; 0 when it returned.
template <typename Call>
ErrorNumber raised_by(Call&& call) {
  try {
    call();
  } catch (const RaisedError& e) {
    return e.number;
  }
  return 0;
}

// The program's environment replaced by the given entries for one test.
class ScopedEnviron {
 public:
  explicit ScopedEnviron(std::vector<std::string> entries) : entries_(std::move(entries)) {
    for (auto& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
    saved_ = environ;
    environ = pointers_.data();
  }
  ~ScopedEnviron() { environ = saved_; }
  ScopedEnviron(const ScopedEnviron&) = delete;
  ScopedEnviron& operator=(const ScopedEnviron&) = delete;

  // The environment block as a started program sees it: entries ended by NUL bytes.
  std::string block() const {
    std::string out;
    for (const auto& e : entries_) out += e + '\0';
    return out;
  }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
  char** saved_ = nullptr;
};

class RunCommandLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_command_handover();
    events().clear();
    register_command_handover([] { events().push_back("hand over"); },
                              [] { events().push_back("take back"); });
  }
  void TearDown() override { clear_command_handover(); }

  FakeProcessRunner runner;
  ScopedEnviron env{{"HOME=/root", "COMSPEC=/opt/x/interp"}};
};

TEST_F(RunCommandLogic, InterpreterGetsSlashCAndTheTextAsTwoArguments) {
  struct Case {
    std::string text;
    std::vector<std::string> argv;
  };
  const std::string longest = "echo " + std::string(119, 'a');  // 124 characters
  const std::vector<Case> cases = {
      {"$$$TMP$$.bat TRACK005.wav 005 4",
       {"/opt/x/interp", "/C", "$$$TMP$$.bat TRACK005.wav 005 4"}},
      {longest, {"/opt/x/interp", "/C", longest}},
      {"  a  ", {"/opt/x/interp", "/C", "  a  "}},
      // The empty text gives the interpreter no command at all, not even "/C".
      {"", {"/opt/x/interp"}},
  };
  for (const auto& c : cases) {
    runner.starts.clear();
    EXPECT_EQ(raised_by([&] { run_command(c.text, runner); }), 0) << "text=" << c.text;
    ASSERT_EQ(runner.starts.size(), 1u) << "text=" << c.text;
    EXPECT_EQ(runner.starts[0].path, "/opt/x/interp");
    EXPECT_EQ(runner.starts[0].argv, c.argv) << "text=" << c.text;
    EXPECT_EQ(runner.starts[0].envp, environ) << "the environment is passed on as it is";
  }
}

TEST_F(RunCommandLogic, TooLongTextRaises5BeforeAnythingHappens) {
  // A NUL byte cannot reach the interpreter in an argument; refusing it beats running a
  // shorter command than the one asked for.
  const std::vector<std::string> refused = {std::string(125, 'x'), std::string(300, 'x'),
                                            std::string("del a\0b", 7)};
  for (const auto& text : refused) {
    events().clear();
    EXPECT_EQ(raised_by([&] { run_command(text, runner); }), 5) << "size=" << text.size();
    EXPECT_THAT(events(), ElementsAre()) << "size=" << text.size();
  }
  EXPECT_TRUE(runner.starts.empty());
}

TEST_F(RunCommandLogic, MachineIsHandedOverAroundTheCommandAndTakenBackAfterAFailedStart) {
  run_command("x", runner);
  EXPECT_THAT(events(), ElementsAre("hand over", "run", "take back"));

  events().clear();
  runner.start_error = ENOENT;
  std::vector<std::string> seen_when_raised;
  try {
    run_command("x", runner);
  } catch (const RaisedError&) {
    seen_when_raised = events();
  }
  EXPECT_THAT(seen_when_raised, ElementsAre("hand over", "run", "take back"));
}

TEST_F(RunCommandLogic, FailedStartRaises7ForLackOfMemoryAnd5Otherwise) {
  struct Case {
    int start_error;
    ErrorNumber raised;
  };
  const std::vector<Case> cases = {
      {0, 0},       {ENOMEM, 7}, {ENOENT, 5}, {ENOTDIR, 5}, {EACCES, 5}, {EPERM, 5},
      {ENOEXEC, 5}, {E2BIG, 5},  {ELOOP, 5},  {ETXTBSY, 5}, {EAGAIN, 5}, {EIO, 5},
  };
  for (const auto& c : cases) {
    runner.start_error = c.start_error;
    EXPECT_EQ(raised_by([&] { run_command("x", runner); }), c.raised) << "errno=" << c.start_error;
  }
}

TEST(RunCommandFallback, WithoutComspecBatchshBesideTheRunningProgramIsStarted) {
  ScopedEnviron env{{"comspec=/lower/case/does/not/count", "PATH=/bin"}};
  FakeProcessRunner runner;
  run_command("x", runner);
  ASSERT_EQ(runner.starts.size(), 1u);
  fs::path started = runner.starts[0].path;
  EXPECT_EQ(started.filename(), "batchsh");
  EXPECT_TRUE(fs::exists(started.parent_path() / "commands_tests")) << started;
}

// --- Real interpreters named by COMSPEC.

fs::perms executable() { return fs::perms::owner_all; }

// A shell script standing as the interpreter: records its argument count and arguments,
// and the environment it was started with, each ended by a NUL byte.
fs::path write_recorder(const TempDir& dir, const std::string& name) {
  return dir.write(name,
                   "#!/bin/sh\n"
                   "printf '%s\\0' \"$#\" \"$@\" > '" +
                       (dir / "args").string() +
                       "'\n"
                       "/bin/cat /proc/$$/environ > '" +
                       (dir / "env").string() + "'\n",
                   executable());
}

TEST(RunCommandInterpreter, TextReachesTheInterpreterByteForByte) {
  TempDir dir;
  fs::path recorder = write_recorder(dir, "rec.sh");
  const std::string longest = "echo " + std::string(119, 'a');
  struct Case {
    std::string text;
    std::string args;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"$$$TMP$$.bat TRACK005.wav 005 4", "2\0/C\0$$$TMP$$.bat TRACK005.wav 005 4\0"s},
      {"if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT",
       "2\0/C\0if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT\0"s},
      // No shell stands between the tool and the interpreter: nothing is expanded or split.
      {" \"a b\" 'c' ; | & > nul < * ? \\ $HOME `id` %1 ",
       "2\0/C\0 \"a b\" 'c' ; | & > nul < * ? \\ $HOME `id` %1 \0"s},
      {"\xB3\x01\t\xFF", "2\0/C\0\xB3\x01\t\xFF\0"s},
      {longest, "2\0/C\0"s + longest + '\0'},
      {"", "0\0"s},
  };
  for (const auto& c : cases) {
    ScopedEnviron env{{"COMSPEC=" + recorder.string(), "NO87=", "TUNECUT_X=a b"}};
    fs::remove(dir / "args");
    EXPECT_EQ(raised_by([&] { run_command(c.text); }), 0) << "text=" << c.text;
    EXPECT_EQ(dir.read("args"), c.args) << "text=" << c.text;
    EXPECT_EQ(dir.read("env"), env.block()) << "text=" << c.text;
  }
}

TEST(RunCommandInterpreter, TooLongTextStartsNothing) {
  TempDir dir;
  ScopedEnviron env{{"COMSPEC=" + write_recorder(dir, "rec.sh").string()}};
  EXPECT_EQ(raised_by([] { run_command(std::string(125, 'x')); }), 5);
  EXPECT_FALSE(dir.exists("args"));
}

TEST(RunCommandInterpreter, TheComspecEntryThatCountsIsStarted) {
  TempDir dir;
  for (const char* name : {"first", "second", "trailing blank "})
    dir.write(
        name,
        std::string("#!/bin/sh\necho ") + "'" + name + "' > '" + (dir / "ran").string() + "'\n",
        executable());
  const std::string d = dir.path().string() + "/";
  struct Case {
    std::vector<std::string> env;
    std::string ran;
  };
  const std::vector<Case> cases = {
      {{"COMSPEC=" + d + "first", "COMSPEC=" + d + "second"}, "first\n"},
      {{"comspec=" + d + "first", "COMSPEC=" + d + "second"}, "second\n"},
      {{"COMSPEC=" + d + "trailing blank "}, "trailing blank \n"},
  };
  for (const auto& c : cases) {
    ScopedEnviron env{c.env};
    fs::remove(dir / "ran");
    EXPECT_EQ(raised_by([] { run_command("x"); }), 0) << "env[0]=" << c.env[0];
    EXPECT_EQ(dir.read("ran"), c.ran) << "env[0]=" << c.env[0];
  }
}

TEST(RunCommandInterpreter, InterpreterThatCannotStartRaises5) {
  TempDir dir;
  dir.write("not-executable", "#!/bin/sh\nexit 0\n");
  dir.write("no-interpreter-line", "exit 0\n", executable());
  fs::create_directory(dir / "folder");
  for (const std::string name : {"missing", "missing-folder/batchsh", "not-executable",
                                 "no-interpreter-line", "folder", "not-executable/x"}) {
    ScopedEnviron env{{"COMSPEC=" + (dir / name).string()}};
    EXPECT_EQ(raised_by([] { run_command("x"); }), 5) << "COMSPEC=" << name;
  }
  ScopedEnviron empty{{"COMSPEC="}};
  EXPECT_EQ(raised_by([] { run_command("x"); }), 5) << "empty COMSPEC";
}

TEST(RunCommandInterpreter, CommandThatFailsOrIsKilledReturnsNormally) {
  TempDir dir;
  for (const std::string body : {"exit 3", "kill -KILL $$", "kill -TERM $$"}) {
    ScopedEnviron env{
        {"COMSPEC=" + dir.write("cmd", "#!/bin/sh\n" + body + "\n", executable()).string()}};
    EXPECT_EQ(raised_by([] { run_command("x"); }), 0) << body;
  }
}

// --- Ctrl-C while a command runs. The tool runs in a process of its own, in a process
// group of its own, as in a terminal's foreground job: SIGINT goes to the whole group.

struct BreakCase {
  void (*start_disposition)(int);
  bool command_stopped;
};

TEST(RunCommandBreak, CtrlCStopsTheCommandAndTheToolGoesOn) {
  const std::vector<BreakCase> cases = {
      {SIG_DFL, true},
      // A tool started with SIGINT ignored (in the background) passes that on.
      {SIG_IGN, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path script = dir.write("cmd",
                                      "#!/bin/sh\n: > '" + (dir / "ready").string() + "'\nsleep " +
                                          (c.command_stopped ? "10" : "1") + "\n: > '" +
                                          (dir / "finished").string() + "'\n",
                                      executable());
    pid_t tool = ::fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
      ::setpgid(0, 0);
      ::signal(SIGINT, c.start_disposition);
      save_break_setting();
      ::setenv("COMSPEC", script.c_str(), 1);
      int code = raised_by([] { run_command("x"); }) == 0 ? 0 : 2;
      ::_exit(code);
    }
    ::setpgid(tool, tool);
    for (int i = 0; i < 1000 && !dir.exists("ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(dir.exists("ready"));
    ASSERT_EQ(::kill(-tool, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the tool must outlive Ctrl-C and return from run_command; status=" << status;
    EXPECT_EQ(!dir.exists("finished"), c.command_stopped)
        << "start disposition " << (c.start_disposition == SIG_DFL ? "default" : "ignored");
  }
}

}  // namespace
}  // namespace tunecut
