// Runs a real program for a test and captures what it writes.
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "base/sys/retry.h"

// Starts a program with fork and execve, then serves its three pipes from a single poll loop until
// both outputs have ended and the input is delivered, and only then reaps it. Serving them
// together keeps a program that fills one pipe while the test waits on another from blocking both.
// built_program() fills in a ProgramRun for a program in bin_dir(), and run_program() turns that
// into a ProgramResult. A failed system call in the test process throws; a failure in the child
// shows as its exit code.
extern char** environ;

namespace tunecut::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The map leaves one entry a name, and run.env is applied last, so it wins over the inherited
// value. With A=1 inherited, {A: "2"} gives A=2 and {A: nullopt} gives no A at all.
std::vector<std::string> make_env(const ProgramRun& run) {
  std::map<std::string, std::string> entries;
  if (!run.clear_env) {
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      auto eq = s.find('=');
      if (eq != std::string::npos) entries[s.substr(0, eq)] = s.substr(eq + 1);
    }
  }
  for (const auto& [k, v] : run.env) {
    if (v)
      entries[k] = *v;
    else
      entries.erase(k);
  }
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& [k, v] : entries) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

ProgramResult run_program(const ProgramRun& run) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // O_CLOEXEC drops the original pipe ends at execve, while the dup2 copies on 0, 1 and 2 stay.
  // Were the writing end of in_pipe inherited, the program would never see the end of its own
  // input.
  check(::pipe2(in_pipe, O_CLOEXEC) == 0, "pipe");
  check(::pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
  check(::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");

  std::vector<std::string> env = make_env(run);
  std::vector<char*> envp, argv;
  // These pointers lead into the strings of `env` and `args`, so neither vector may change before
  // execve.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = run.argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    if (run.stdin_closed)
      ::close(0);
    else
      ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // Exit code 126 tells a failed chdir from 127, a failed execve.
    if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProgramResult result;
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (run.stdin_bytes.empty()) {
    ::close(in_fd);
    // poll passes over a negative descriptor, so -1 retires an entry without moving the others.
    in_fd = -1;
  }
  int open_outputs = 2;
  const auto deadline = std::chrono::steady_clock::now() + run.kill_after;
  while (open_outputs > 0 || in_fd >= 0) {
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    int wait_ms = -1;
    if (run.kill_after.count() > 0 && !result.killed) {
      // Rounded up, so 0.4 ms left waits 1 ms; rounded down it would count as 0 and kill too
      // early.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // Its pipes close as it dies; what it wrote until then is read to the end.
        ::kill(pid, SIGKILL);
        result.killed = true;
      } else {
        // After the kill wait_ms stays -1, and only the closing of the pipes ends the waits.
        wait_ms = static_cast<int>(left.count());
      }
    }
    check(sys::retry_on_eintr([&] { return ::poll(fds, 3, wait_ms); }) >= 0, "poll");
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buf[65536];
        const ssize_t n = sys::retry_on_eintr([&] { return ::read(fds[i].fd, buf, sizeof buf); });
        // 0 is the end of the stream and a negative result is an error; both retire this output.
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        } else {
          ::close(fds[i].fd);
          (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
          --open_outputs;
        }
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ::signal(SIGPIPE, SIG_IGN);
      // One write a turn, whatever it takes: the program may read its input only after
      // it has written output, which the next poll collects.
      const ssize_t n = sys::retry_on_eintr([&] {
        return ::write(in_fd, run.stdin_bytes.data() + written, run.stdin_bytes.size() - written);
      });
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write, such as EPIPE from a program that has stopped reading, ends the input
      // quietly and is no error of the run.
      if (n < 0 || written == run.stdin_bytes.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  int status = 0;
  check(sys::retry_on_eintr([&] { return ::waitpid(pid, &status, 0); }) >= 0, "waitpid");
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.term_signal = WTERMSIG(status);
  return result;
}

std::filesystem::path bin_dir() {
  const char* dir = ::getenv("TUNECUT_BIN_DIR");
  if (dir == nullptr) throw std::runtime_error("TUNECUT_BIN_DIR is not set");
  return dir;
}

std::filesystem::path program_path(const std::string& name) { return bin_dir() / name; }

ProgramRun built_program(const std::string& name, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd) {
  ProgramRun run;
  run.argv = {program_path(name).string()};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.cwd = cwd;
  return run;
}

}  // namespace tunecut::testing
