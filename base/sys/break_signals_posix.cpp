// Ignoring the break signals and putting their dispositions back, with sigaction.
#include <signal.h>

#include "base/sys/break_signals.h"

namespace tunecut::sys {

BreakDispositions ignore_break_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  BreakDispositions found;
  for (std::size_t i = 0; i < break_signals.size(); ++i) {
    ::sigaction(break_signals[i], &ignore, &found.actions[i]);
  }
  return found;
}

void restore_break_signals(const BreakDispositions& found) {
  for (std::size_t i = 0; i < break_signals.size(); ++i) {
    ::sigaction(break_signals[i], &found.actions[i], nullptr);
  }
}

}  // namespace tunecut::sys
