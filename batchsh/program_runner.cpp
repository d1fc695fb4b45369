// What a program's end means to the interpreter: a failed start, a lost child, or the
// status it ended with.
#include "batchsh/program_runner.h"

namespace tunecut::batchsh {

ProgramOutcome outcome_of(const sys::ChildEnd& end) {
  ProgramOutcome outcome;
  if (end.start_error != 0) {
    outcome.start_error = end.start_error;
    return outcome;
  }
  outcome.started = true;
  if (end.lost) {
    // It ran, but how it ended is not known: it counts as failed.
    outcome.status = 1;
    return outcome;
  }
  outcome.status = end.how.status;
  outcome.stopped_by_user = end.how.stopped_by_user;
  return outcome;
}

}  // namespace tunecut::batchsh
