// Catches the stop signals into a flag that the copy loop reads.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "cdclip/stop_signal.h"

namespace tunecut::cdclip {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_signal(int signal_number) { caught = signal_number; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in a system call must end when a stop signal comes.
  action.sa_flags = 0;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal ignored at start stays ignored: tunecut's batch runs keep it so on purpose.
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal() { return caught; }

void end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

}  // namespace tunecut::cdclip
