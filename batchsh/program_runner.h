// Starting a program and waiting for it, behind a seam: the real one spawns a process,
// a fake one in the tests answers with set statuses; and what a child's end means here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/sys/child_process.h"
#include "batchsh/output.h"

namespace tunecut::batchsh {

struct ProgramOutcome {
  bool started = false;
  int start_error = 0;  // errno when it could not be started
  // 0 to 255: the program's exit status; 128 + N when signal N ended it.
  int status = 0;
  // The user stopped it from the keyboard (it died from SIGINT or SIGQUIT): the batch
  // file ends, as answering "Y" to "Terminate batch job" does on DOS.
  bool stopped_by_user = false;
};

// last_command: nothing is left for the interpreter to do after this program, so the
// program may take the interpreter's place (its status and the way it ends become the
// interpreter's own) instead of running beside it. Nothing else differs.
enum class Finish { wait, last_command };

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs the program at path with argv (argv[0] is the name as typed) and the
  // interpreter's environment; its standard output is output when given. Waits for it.
  virtual ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& argv,
                                     Output* output, Finish finish = Finish::wait) = 0;
};

// The outcome of a child's end: not started with its errno; started with status 1 when the
// child was lost (the wait failed, how it ended is unknown); else its status and whether
// the user stopped it.
ProgramOutcome outcome_of(const sys::ChildEnd& end);

// Spawns real processes. While a program runs, the interpreter ignores SIGINT and SIGQUIT
// itself; the program gets the dispositions that the interpreter was started with.
std::unique_ptr<ProgramRunner> make_posix_program_runner();

}  // namespace tunecut::batchsh
