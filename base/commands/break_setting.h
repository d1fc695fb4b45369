// The break setting: the dispositions of SIGINT and SIGQUIT. The tool ignores both while
// it runs; every command it starts gets the dispositions the tool was started with.
#pragma once

#include <signal.h>

namespace tunecut {

void save_break_setting();     // at start-up: remember the user's dispositions, ignore both
void restore_break_setting();  // at the end: put the user's dispositions back

// The signals a started command must get back at their default disposition.
sigset_t break_signals_for_command();

// The signal mask a started command gets: the one the tool was started with.
sigset_t signal_mask_for_command();

}  // namespace tunecut
