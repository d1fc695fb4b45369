// Which break signals a child starts at their default: those that were not found ignored.
#include "base/sys/break_signals.h"

namespace tunecut::sys {

sigset_t signals_back_at_default(const BreakDispositions& found) {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < break_signals.size(); ++i) {
    if (found.actions[i].sa_handler != SIG_IGN) sigaddset(&set, break_signals[i]);
  }
  return set;
}

}  // namespace tunecut::sys
