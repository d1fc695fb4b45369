// The break setting against the real signal dispositions: ignored while the tool runs,
// the user's own handed to commands and put back at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include "base/commands/break_setting.h"

namespace tunecut {
namespace {

void (*disposition(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

void set_disposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigaction(signal, &action, nullptr);
}

void on_signal(int) {}

TEST(BreakSetting, IgnoredWhileTheToolRunsAndTheUsersGivenToCommands) {
  struct Case {
    void (*user_int)(int);
    void (*user_quit)(int);
    bool int_default_for_command;
    bool quit_default_for_command;
  };
  const Case cases[] = {
      {SIG_DFL, SIG_DFL, true, true},
      {SIG_IGN, SIG_DFL, false, true},
      {SIG_DFL, SIG_IGN, true, false},
      {SIG_IGN, SIG_IGN, false, false},
      // A handler cannot be passed to another program; the command gets the default.
      {on_signal, SIG_IGN, true, false},
  };
  for (const auto& c : cases) {
    set_disposition(SIGINT, c.user_int);
    set_disposition(SIGQUIT, c.user_quit);
    save_break_setting();
    EXPECT_EQ(disposition(SIGINT), SIG_IGN);
    EXPECT_EQ(disposition(SIGQUIT), SIG_IGN);
    sigset_t for_command = break_signals_for_command();
    EXPECT_EQ(sigismember(&for_command, SIGINT) == 1, c.int_default_for_command);
    EXPECT_EQ(sigismember(&for_command, SIGQUIT) == 1, c.quit_default_for_command);
    restore_break_setting();
    EXPECT_EQ(disposition(SIGINT), c.user_int);
    EXPECT_EQ(disposition(SIGQUIT), c.user_quit);
  }
  set_disposition(SIGINT, SIG_DFL);
  set_disposition(SIGQUIT, SIG_DFL);
}

TEST(BreakSetting, CommandsGetTheSignalMaskTheToolStartedWith) {
  sigset_t start, usr2;
  sigprocmask(SIG_SETMASK, nullptr, &start);
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  save_break_setting();
  sigprocmask(SIG_BLOCK, &usr2, nullptr);
  sigset_t for_command = signal_mask_for_command();
  sigprocmask(SIG_SETMASK, &start, nullptr);
  restore_break_setting();
  EXPECT_EQ(sigismember(&for_command, SIGUSR2), sigismember(&start, SIGUSR2));
  EXPECT_EQ(sigismember(&for_command, SIGUSR2), 0);
}

}  // namespace
}  // namespace tunecut
