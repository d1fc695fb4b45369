// Starting a program with posix_spawn and waiting for it with waitpid.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/commands/process.h"

namespace tunecut {
namespace {

// Waits until the child has ended. An interrupted wait is taken up again; any other
// failure (no child to wait for when SIGCHLD is ignored) means it has ended already.
void wait_until_ended(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

class PosixProcessRunner final : public ProcessRunner {
 public:
  int run_and_wait(const ProcessStart& start) override {
    std::vector<char*> argv;
    argv.reserve(start.argv.size() + 1);
    for (const std::string& arg : start.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (int rc = ::posix_spawnattr_init(&attr); rc != 0) return rc;
    int rc = ::posix_spawnattr_setsigdefault(&attr, &start.default_signals);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr, &start.signal_mask);
    if (rc == 0) rc = ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn reports a failed exec (missing file, no permission, bad format, no
    // memory) as its result, so a start that fails is never mistaken for a command.
    if (rc == 0) rc = ::posix_spawn(&pid, start.path.c_str(), nullptr, &attr, argv.data(), start.envp);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    wait_until_ended(pid);
    return 0;
  }
};

}  // namespace

ProcessRunner& posix_process_runner() {
  static PosixProcessRunner runner;
  return runner;
}

std::filesystem::path running_program_dir() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path();
}

}  // namespace tunecut
