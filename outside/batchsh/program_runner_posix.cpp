// Running a program as a real process: posix_spawn, then waitpid until it has ended.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "outside/batchsh/program_runner.h"

extern char** environ;

namespace tunecut::batchsh {
namespace {

// While a program runs the interpreter does not die from the keyboard's signals itself: it
// waits, and learns from the program's end whether the user stopped it.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~KeyboardSignalsIgnored() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

  // The signals that the program gets back in their default form: those that the
  // interpreter did not find ignored. One that was ignored stays ignored for the program.
  sigset_t to_default() const {
    sigset_t set;
    sigemptyset(&set);
    if (old_int_.sa_handler != SIG_IGN) sigaddset(&set, SIGINT);
    if (old_quit_.sa_handler != SIG_IGN) sigaddset(&set, SIGQUIT);
    return set;
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

ProgramOutcome read_wait_status(int status) {
  ProgramOutcome outcome;
  outcome.started = true;
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    outcome.status = 128 + sig;
    outcome.stopped_by_user = sig == SIGINT || sig == SIGQUIT;
  }
  return outcome;
}

class PosixProgramRunner : public ProgramRunner {
 public:
  ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& argv,
                             Output* output, Finish finish) override {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (finish == Finish::last_command) return replace_interpreter(path, args, output);

    KeyboardSignalsIgnored keyboard;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults = keyboard.to_default();
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr && output->descriptor() >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output->descriptor(), 1);
    }
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      ProgramOutcome failed;
      failed.start_error = rc;
      return failed;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        ProgramOutcome lost;
        lost.started = true;
        lost.status = 1;
        return lost;
      }
    }
    return read_wait_status(status);
  }

 private:
  // The program takes the interpreter's place: one process start fewer, the same signal
  // dispositions, environment, output and exit status. Returns only when exec fails.
  static ProgramOutcome replace_interpreter(const std::string& path, std::vector<char*>& args,
                                            Output* output) {
    ProgramOutcome failed;
    int saved_out = -1;
    if (output != nullptr && output->descriptor() >= 0) {
      saved_out = ::dup(1);
      if (saved_out < 0 || ::dup2(output->descriptor(), 1) < 0) {
        failed.start_error = errno;
        return failed;
      }
    }
    ::execve(path.c_str(), args.data(), environ);
    failed.start_error = errno;
    if (saved_out >= 0) {
      ::dup2(saved_out, 1);
      ::close(saved_out);
    }
    return failed;
  }
};

}  // namespace

std::unique_ptr<ProgramRunner> make_posix_program_runner() {
  return std::make_unique<PosixProgramRunner>();
}

}  // namespace tunecut::batchsh
