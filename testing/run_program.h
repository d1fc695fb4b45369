// Runs a real program for a test: arguments, environment, folder and standard input given,
// standard output and standard error captured whole, the wait status read.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tunecut::testing {

struct ProgramRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::filesystem::path cwd;      // empty: the test's own folder
  // Environment: the test's own, with these entries set (a value of nullopt removes one).
  std::map<std::string, std::optional<std::string>> env;
  bool clear_env = false;  // start from an empty environment instead of the test's own
  std::string stdin_bytes;
  bool stdin_closed = false;  // no standard input at all (/dev/null otherwise gets stdin_bytes)
  // Killed (SIGKILL) once it has run this long; zero: waited for as long as it runs.
  std::chrono::milliseconds kill_after{0};
};

struct ProgramResult {
  int exit_code = -1;   // -1 when the program was ended by a signal
  int term_signal = 0;  // the signal that ended it, 0 when it exited
  bool killed = false;  // ended by the SIGKILL of kill_after
  std::string out;      // standard output
  std::string err;      // standard error
};

ProgramResult run_program(const ProgramRun& run);

// The folder of the built programs (tunecut, batchsh, cdclip), from TUNECUT_BIN_DIR.
std::filesystem::path bin_dir();
std::filesystem::path program_path(const std::string& name);

// A run of one of the built programs with these arguments, in folder cwd.
ProgramRun built_program(const std::string& name, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd);

}  // namespace tunecut::testing
