// The keyboard's break signals, SIGINT (Ctrl-C) and SIGQUIT (Ctrl-\), and the one policy
// for them in a program that starts others: it ignores both itself, remembering the
// dispositions it found, and every child gets those back: one found at its default
// starts at its default, one found ignored stays ignored.
#pragma once

#include <signal.h>

#include <array>

namespace tunecut::sys {

inline constexpr std::array<int, 2> break_signals{SIGINT, SIGQUIT};

// The dispositions of the break signals as they stood before they were ignored, in the
// order of break_signals.
struct BreakDispositions {
  std::array<struct sigaction, break_signals.size()> actions{};
};

// Ignores both break signals from now on; gives the dispositions that stood before.
BreakDispositions ignore_break_signals();

// Puts the remembered dispositions back.
void restore_break_signals(const BreakDispositions& found);

// The break signals a child starts at their default disposition: every one that was not
// found ignored. A handler cannot outlive the start of a program, so a signal found
// caught starts at its default too.
sigset_t signals_back_at_default(const BreakDispositions& found);

// Ignores both break signals for as long as it lives, then puts back what it found.
class BreakSignalsIgnored {
 public:
  BreakSignalsIgnored() : found_(ignore_break_signals()) {}
  ~BreakSignalsIgnored() { restore_break_signals(found_); }
  BreakSignalsIgnored(const BreakSignalsIgnored&) = delete;
  BreakSignalsIgnored& operator=(const BreakSignalsIgnored&) = delete;

  const BreakDispositions& found() const { return found_; }

 private:
  BreakDispositions found_;
};

}  // namespace tunecut::sys
