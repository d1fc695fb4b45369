// The system's process runner: a command started and waited for as a child of base/sys,
// and the folder of the running program.
#include <unistd.h>

#include <system_error>

#include "base/commands/process.h"
#include "base/sys/child_process.h"

namespace tunecut {
namespace {

class PosixProcessRunner final : public ProcessRunner {
 public:
  int run_and_wait(const ProcessStart& start) override {
    std::vector<char*> argv = sys::argument_pointers(start.argv);
    sys::ChildStart child;
    child.path = start.path.c_str();
    child.argv = argv.data();
    child.envp = start.envp;
    child.default_signals = start.default_signals;
    child.signal_mask = &start.signal_mask;
    // How the command ended is not read; a wait that fails otherwise than by an
    // interruption (no child to wait for when SIGCHLD is ignored) means it has ended.
    return sys::run_child(child).start_error;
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
