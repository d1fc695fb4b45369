// The break setting on POSIX: the user's SIGINT and SIGQUIT dispositions, kept aside while
// the tool ignores both, and handed to every command it starts.
#include <signal.h>

#include <array>

#include "base/commands/break_setting.h"

namespace tunecut {
namespace {

constexpr std::array<int, 2> break_signals{SIGINT, SIGQUIT};

struct BreakSetting {
  bool saved = false;
  std::array<struct sigaction, 2> user_actions{};
  sigset_t start_mask;
};

BreakSetting& setting() {
  static BreakSetting s;
  return s;
}

}  // namespace

void save_break_setting() {
  BreakSetting& s = setting();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < break_signals.size(); ++i)
    ::sigaction(break_signals[i], &ignore, &s.user_actions[i]);
  ::sigprocmask(SIG_SETMASK, nullptr, &s.start_mask);
  s.saved = true;
}

void restore_break_setting() {
  BreakSetting& s = setting();
  if (!s.saved) return;
  for (std::size_t i = 0; i < break_signals.size(); ++i)
    ::sigaction(break_signals[i], &s.user_actions[i], nullptr);
  s.saved = false;
}

sigset_t break_signals_for_command() {
  const BreakSetting& s = setting();
  sigset_t set;
  sigemptyset(&set);
  // Before the setting is saved the tool has changed nothing: the command inherits the
  // dispositions in force.
  if (!s.saved) return set;
  // A signal the user had ignored stays ignored for the command; any other (a handler
  // cannot outlive the start of a program) goes back to its default.
  for (std::size_t i = 0; i < break_signals.size(); ++i)
    if (s.user_actions[i].sa_handler != SIG_IGN) sigaddset(&set, break_signals[i]);
  return set;
}

sigset_t signal_mask_for_command() {
  const BreakSetting& s = setting();
  sigset_t mask;
  if (s.saved) return s.start_mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

}  // namespace tunecut
