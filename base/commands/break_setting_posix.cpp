// The break setting on POSIX: the user's SIGINT and SIGQUIT dispositions, kept aside while
// the tool ignores both, and the signal mask it started with, handed to every command it
// starts under the break-signal policy of base/sys.
#include <signal.h>

#include "base/commands/break_setting.h"
#include "base/sys/break_signals.h"

namespace tunecut {
namespace {

struct BreakSetting {
  bool saved = false;
  sys::BreakDispositions user_actions;
  sigset_t start_mask;
};

BreakSetting& setting() {
  static BreakSetting s;
  return s;
}

}  // namespace

void save_break_setting() {
  BreakSetting& s = setting();
  s.user_actions = sys::ignore_break_signals();
  ::sigprocmask(SIG_SETMASK, nullptr, &s.start_mask);
  s.saved = true;
}

void restore_break_setting() {
  BreakSetting& s = setting();
  if (!s.saved) return;
  sys::restore_break_signals(s.user_actions);
  s.saved = false;
}

sigset_t break_signals_for_command() {
  const BreakSetting& s = setting();
  // Before the setting is saved the tool has changed nothing: the command inherits the
  // dispositions in force.
  if (!s.saved) {
    sigset_t none;
    sigemptyset(&none);
    return none;
  }
  return sys::signals_back_at_default(s.user_actions);
}

sigset_t signal_mask_for_command() {
  const BreakSetting& s = setting();
  sigset_t mask;
  if (s.saved) return s.start_mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

}  // namespace tunecut
