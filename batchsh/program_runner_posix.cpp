// Running a program as a real process: a child of base/sys started and waited for while
// the interpreter ignores the break signals itself, or exec in the interpreter's place for
// the last command.
#include <unistd.h>

#include <cerrno>

#include "base/sys/break_signals.h"
#include "base/sys/child_process.h"
#include "batchsh/program_runner.h"

extern char** environ;

namespace tunecut::batchsh {
namespace {

class PosixProgramRunner : public ProgramRunner {
 public:
  ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& argv,
                             Output* output, Finish finish) override {
    std::vector<char*> args = sys::argument_pointers(argv);
    if (finish == Finish::last_command) return replace_interpreter(path, args, output);

    // While a program runs the interpreter does not die from the keyboard's signals
    // itself: it waits, and learns from the program's end whether the user stopped it.
    sys::BreakSignalsIgnored keyboard;
    sys::ChildStart child;
    child.path = path.c_str();
    child.argv = args.data();
    child.envp = environ;
    child.default_signals = sys::signals_back_at_default(keyboard.found());
    if (output != nullptr) child.output_fd = output->descriptor();
    return outcome_of(sys::run_child(child));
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
