// The system's process runner against real programs: it waits for the end, reports every
// kind of failed start by its errno, and starts programs with the signal state asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/commands/process.h"
#include "testing/temp_dir.h"

// Declared outside the namespace: inside it, the name would mean a separate tunecut::environ.
extern char** environ;

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// Builds a start that changes nothing: the caller's environment and current signal mask, and no
// signal put back to default. argv must hold at least the program's path, which serves as both
// file and argv[0].
ProcessStart start_of(std::vector<std::string> argv) {
  ProcessStart start;
  // Copied before the next line moves argv away.
  start.path = argv[0];
  start.argv = std::move(argv);
  start.envp = environ;
  sigemptyset(&start.default_signals);
  sigprocmask(SIG_SETMASK, nullptr, &start.signal_mask);
  return start;
}

TEST(PosixProcessRunner, ReturnsOnlyWhenTheProgramHasEnded) {
  TempDir dir;
  // The script writes the file only after its sleep, so a runner that did not wait would leave
  // nothing to read below.
  const std::string done = (dir / "done").string();
  EXPECT_EQ(posix_process_runner().run_and_wait(
                start_of({"/bin/sh", "-c", "sleep 0.2; echo done > '" + done + "'"})),
            0);
  EXPECT_EQ(dir.read("done"), "done\n");
}

TEST(PosixProcessRunner, StartedProgramCountsHoweverItEnds) {
  // $$ is the shell's own process id, so the last two scripts die by a signal rather than exit.
  for (const std::string script : {"exit 0", "exit 3", "kill -KILL $$", "kill -INT $$"})
    EXPECT_EQ(posix_process_runner().run_and_wait(start_of({"/bin/sh", "-c", script})), 0)
        << script;
}

TEST(PosixProcessRunner, FailedStartGivesItsErrno) {
  TempDir dir;
  dir.write("plain", "#!/bin/sh\nexit 0\n");
  dir.write("no-interpreter-line", "exit 0\n", fs::perms::owner_all);
  // The file itself exists and may be executed; the ENOENT expected for it comes from the shell
  // named in its first line.
  dir.write("bad-interpreter", "#!/no/such/shell\n", fs::perms::owner_all);
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    int error;
  };
  const std::vector<Case> cases = {
      {"", ENOENT},
      {(dir / "missing").string(), ENOENT},
      {(dir / "missing-folder/prog").string(), ENOENT},
      {(dir / "bad-interpreter").string(), ENOENT},
      {(dir / "plain").string(), EACCES},
      {(dir / "folder").string(), EACCES},
      {(dir / "plain/prog").string(), ENOTDIR},
      // A file the system cannot load is not handed to a shell instead.
      {(dir / "no-interpreter-line").string(), ENOEXEC},
  };
  for (const auto& c : cases) {
    int got = posix_process_runner().run_and_wait(start_of({c.path}));
    EXPECT_EQ(got, c.error) << "path=" << c.path << " got " << std::strerror(got);
  }
}

// The SigIgn or SigBlk mask of /proc/<pid>/status as a program recorded it.
unsigned long long status_mask(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  std::string line;
  // The colon ties the match to the whole field name at the start of the line. The rest is
  // hexadecimal, and stoull skips the blank space before it.
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  ADD_FAILURE() << field << " missing in " << status;
  return 0;
}

// Signal n is bit n - 1 in these masks: SIGINT (2) gives 0x2, SIGQUIT (3) gives 0x4.
unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(PosixProcessRunner, ProgramStartsWithTheSignalStateAskedFor) {
  TempDir dir;
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, so both would reach the program ignored unless
  // the runner resets them. Asking for SIGINT alone shows that it resets just what is listed.
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_SETMASK, nullptr, &old_mask);

  // Built before SIGUSR1 is blocked, so its signal_mask still holds the earlier mask; built after,
  // it would ask for the blocked signal.
  ProcessStart start = start_of(
      {"/bin/sh", "-c", "exec /bin/cat /proc/self/status > '" + (dir / "status").string() + "'"});
  sigaddset(&start.default_signals, SIGINT);  // SIGQUIT stays ignored
  sigprocmask(SIG_BLOCK, &usr1, nullptr);     // blocked here, not in the program
  int got = posix_process_runner().run_and_wait(start);

  // Put back before the first ASSERT, which leaves the test at once on failure and would pass the
  // changed signal state on to later tests.
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);

  ASSERT_EQ(got, 0);
  const std::string status = dir.read("status");
  unsigned long long ignored = status_mask(status, "SigIgn");
  EXPECT_EQ(ignored & bit(SIGINT), 0u);
  EXPECT_NE(ignored & bit(SIGQUIT), 0u);
  EXPECT_EQ(status_mask(status, "SigBlk") & bit(SIGUSR1), 0u);
}

TEST(RunningProgramDir, IsTheFolderOfTheTestProgram) {
  fs::path dir = running_program_dir();
  EXPECT_TRUE(dir.is_absolute()) << dir;
  // Holds only while the test program is built under this name.
  EXPECT_TRUE(fs::exists(dir / "commands_tests")) << dir;
}

}  // namespace
}  // namespace tunecut
