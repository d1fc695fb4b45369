// Running a command: the interpreter and its arguments, the machine handed over around it,
// and the error numbers for an interpreter that cannot be started.
#include "base/commands/run_command.h"

#include <cerrno>

#include "base/commands/break_setting.h"
#include "base/commands/command_handover.h"
#include "base/commands/interpreter_path.h"
#include "base/commands/process.h"
#include "base/error/error.h"

extern char** environ;

namespace tunecut {
namespace {

constexpr std::size_t longest_command = 124;

// A failed start: lack of memory is 7, every other reason (no such file, no permission,
// not a program, an environment too large to pass on, ...) is 5.
ErrorNumber start_failure_error(int errno_value) { return errno_value == ENOMEM ? 7 : 5; }

}  // namespace

void run_command(std::string_view text, ProcessRunner& runner) {
  // An argument cannot carry a NUL byte: the interpreter would be given a shorter command
  // than the one asked for, so such a text is refused like one that is too long.
  if (text.size() > longest_command || text.find('\0') != std::string_view::npos) raise_error(5);

  ProcessStart start;
  start.path = interpreter_path(environ, running_program_dir()).string();
  start.argv.push_back(start.path);
  if (!text.empty()) {
    start.argv.emplace_back("/C");
    start.argv.emplace_back(text);
  }
  start.envp = environ;
  start.default_signals = break_signals_for_command();
  start.signal_mask = signal_mask_for_command();

  hand_over_machine();
  int start_error = runner.run_and_wait(start);
  take_machine_back();
  if (start_error != 0) raise_error(start_failure_error(start_error));
}

void run_command(std::string_view text) { run_command(text, posix_process_runner()); }

}  // namespace tunecut
