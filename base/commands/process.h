// Starting an outside program and waiting until it ends: the seam between run_command and
// the system. PosixProcessRunner (process_posix.cpp) is the real one; tests give a fake.
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tunecut {

// One program to start: its file, its arguments (argv[0] included), its environment, and
// the signal state it starts with.
struct ProcessStart {
  std::string path;
  std::vector<std::string> argv;
  char* const* envp = nullptr;
  sigset_t default_signals;  // these start at their default disposition
  sigset_t signal_mask;      // the signal mask the program starts with
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program and waits until it has ended, however it ended; its exit status is
  // not read. Gives 0 when it started, otherwise the errno of the failed start.
  virtual int run_and_wait(const ProcessStart& start) = 0;
};

// The system's runner: posix_spawn and waitpid.
ProcessRunner& posix_process_runner();

// The folder that holds the running program's file; empty when the system cannot tell.
std::filesystem::path running_program_dir();

}  // namespace tunecut
