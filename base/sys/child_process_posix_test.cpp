// Real children through run_child and the break-signal guard: the dispositions and mask a
// child starts with, its output and environment, waits cut short, and a child the system
// collects itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/sys/break_signals.h"
#include "base/sys/child_process.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tunecut::sys {
namespace {

using tunecut::testing::TempDir;

// Gives the handler now in force for the signal: a null new action makes sigaction read without
// changing anything.
void (*disposition(int signal_number))(int) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

// Sets a disposition without SA_RESTART: a signal it catches cuts a waiting call short.
void set_disposition(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

// Does nothing, but must be a real handler: an ignored signal would not interrupt a wait.
void on_signal(int) {}

// Runs args as a child with its standard output in the file `out` of dir.
ChildEnd run_into(const TempDir& dir, const std::vector<std::string>& args,
                  const sigset_t& default_signals, const sigset_t* mask = nullptr,
                  char* const* envp = environ) {
  const std::string out = (dir / "out").string();
  // The child sees the file only as its standard output, because this descriptor closes on exec.
  // O_TRUNC drops the output of an earlier run in the same folder.
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // ASSERT_GE would not compile here, as gtest's fatal checks return without a value.
  EXPECT_GE(fd, 0);
  // The pointers refer to the texts in args, which the caller keeps alive until run_child has
  // returned.
  std::vector<char*> argv = argument_pointers(args);
  ChildStart start;
  // posix_spawn does not search PATH, so the tests name their programs by absolute path.
  start.path = argv[0];
  start.argv = argv.data();
  start.envp = envp;
  start.default_signals = default_signals;
  start.signal_mask = mask;
  start.output_fd = fd;
  ChildEnd end = run_child(start);
  ::close(fd);
  return end;
}

sigset_t no_signals() {
  sigset_t set;
  sigemptyset(&set);
  return set;
}

// A mask field (SigIgn, SigBlk) of /proc/<pid>/status as a child wrote it.
unsigned long long status_mask(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 matches only at the start of the line. stoull then skips the tab after
    // the colon and reads the rest as hexadecimal.
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  }
  ADD_FAILURE() << field << " missing in " << status;
  return 0;
}

// Signal n is bit n - 1 of the mask: on Linux SIGINT is 2 and tests 0x2, SIGQUIT is 3 and tests
// 0x4.
bool has(unsigned long long mask, int signal_number) {
  return (mask & (1ull << (signal_number - 1))) != 0;
}

TEST(BreakSignals, ChildGetsTheDispositionsFoundAndTheyComeBackAfterwards) {
  struct Case {
    void (*found_int)(int);
    void (*found_quit)(int);
    bool int_ignored_in_child;
    bool quit_ignored_in_child;
  };
  const Case cases[] = {
      {SIG_DFL, SIG_DFL, false, false},
      {SIG_IGN, SIG_DFL, true, false},
      {SIG_DFL, SIG_IGN, false, true},
      {SIG_IGN, SIG_IGN, true, true},
      // A handler does not outlive the start of a program: the child starts at default.
      {on_signal, on_signal, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    set_disposition(SIGINT, c.found_int);
    set_disposition(SIGQUIT, c.found_quit);
    ChildEnd end;
    {
      // The guard lives only in this block: the child must run while both signals are ignored
      // here, and the checks after the block need the guard's destructor to have put the found
      // dispositions back.
      BreakSignalsIgnored ignored;
      EXPECT_EQ(disposition(SIGINT), SIG_IGN);
      EXPECT_EQ(disposition(SIGQUIT), SIG_IGN);
      // cat opens /proc/self/status itself, so the file describes the child and not the test.
      end = run_into(dir, {"/bin/cat", "/proc/self/status"},
                     signals_back_at_default(ignored.found()));
    }
    EXPECT_EQ(disposition(SIGINT), c.found_int);
    EXPECT_EQ(disposition(SIGQUIT), c.found_quit);
    ASSERT_EQ(end.start_error, 0);
    EXPECT_FALSE(end.lost);
    const unsigned long long ignored = status_mask(dir.read("out"), "SigIgn");
    EXPECT_EQ(has(ignored, SIGINT), c.int_ignored_in_child) << "case " << &c - cases;
    EXPECT_EQ(has(ignored, SIGQUIT), c.quit_ignored_in_child) << "case " << &c - cases;
  }
  // The last case leaves on_signal installed, so both signals go back to their defaults for the
  // tests that follow.
  set_disposition(SIGINT, SIG_DFL);
  set_disposition(SIGQUIT, SIG_DFL);
}

TEST(RunChild, SignalMaskAsGivenOrAsInForceHere) {
  sigset_t usr1 = no_signals(), before;
  sigaddset(&usr1, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &usr1, &before);
  const sigset_t nothing_blocked = no_signals();
  TempDir given, inherited;
  ChildEnd with_mask =
      run_into(given, {"/bin/cat", "/proc/self/status"}, no_signals(), &nothing_blocked);
  ChildEnd without = run_into(inherited, {"/bin/cat", "/proc/self/status"}, no_signals());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(with_mask.start_error, 0);
  ASSERT_EQ(without.start_error, 0);
  EXPECT_FALSE(has(status_mask(given.read("out"), "SigBlk"), SIGUSR1));
  EXPECT_TRUE(has(status_mask(inherited.read("out"), "SigBlk"), SIGUSR1));
}

TEST(RunChild, TheEnvironmentGivenIsTheWholeEnvironment) {
  TempDir dir;
  std::string entry = "ONLY=this";
  // This array replaces environ for the child, so one inherited variable would already make the
  // output differ from the single line expected.
  char* envp[] = {entry.data(), nullptr};
  ChildEnd end = run_into(dir, {"/usr/bin/env"}, no_signals(), nullptr, envp);
  ASSERT_EQ(end.start_error, 0);
  EXPECT_EQ(end.how.status, 0);
  EXPECT_EQ(dir.read("out"), "ONLY=this\n");
}

TEST(RunChild, AWaitCutShortBySignalsIsTakenUpAgain) {
  // The handler is set without SA_RESTART, so each SIGUSR1 makes waitpid fail with EINTR instead
  // of being resumed by the system.
  set_disposition(SIGUSR1, on_signal);
  TempDir dir;
  // The shell is a direct child, so $PPID is the test process. The sleeps keep the two signals
  // apart, and status 7 can only come from the shell's real end.
  ChildEnd end = run_into(
      dir, {"/bin/sh", "-c", "kill -USR1 $PPID; sleep 0.1; kill -USR1 $PPID; sleep 0.1; exit 7"},
      no_signals());
  set_disposition(SIGUSR1, SIG_DFL);
  ASSERT_EQ(end.start_error, 0);
  EXPECT_FALSE(end.lost);
  EXPECT_EQ(end.how.status, 7);
}

TEST(RunChild, AChildTheSystemCollectsIsLostButWaitedFor) {
  // With SIGCHLD ignored the system keeps no status: waitpid blocks until the child has ended and
  // then fails with ECHILD, which run_child reports as lost.
  set_disposition(SIGCHLD, SIG_IGN);
  TempDir dir;
  ChildEnd end = run_into(dir, {"/bin/sh", "-c", "sleep 0.2; echo ended; exit 3"}, no_signals());
  set_disposition(SIGCHLD, SIG_DFL);
  EXPECT_EQ(end.start_error, 0);
  EXPECT_TRUE(end.lost);
  // The text is written only after the 0.2 second sleep, so finding it shows that run_child did
  // wait, although the exit status 3 is gone.
  EXPECT_EQ(dir.read("out"), "ended\n");
}

}  // namespace
}  // namespace tunecut::sys
