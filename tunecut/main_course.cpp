// The main course and its messages, the error report and the finish sequence.
#include "tunecut/main_course.h"

#include "base/commands/break_setting.h"
#include "base/console/console.h"
#include "base/console/print.h"
#include "base/files/folder_lock.h"
#include "base/program/command_tail.h"
#include "base/program/program.h"
#include "tunecut/messages.h"
#include "tunecut/parse_command_line.h"
#include "tunecut/track_loop.h"
#include "tunecut/track_script.h"

namespace tunecut {
namespace {

DriverState state;

void show_parse_message(ParseResult result) {
  switch (result) {
    case ParseResult::bad_command_line:
      clear_screen();
      print_line(command_line_reads);
      print_line(command_tail());
      print_line(command_line_has_errors);
      print_line("");
      break;
    case ParseResult::illegal_speed:
      clear_screen();
      print_line(illegal_speed_message);
      break;
    case ParseResult::bad_track_list:
      print_line(track_list_error);
      break;
    case ParseResult::parsed:
      break;
  }
}

}  // namespace

void main_course() {
  install_error_trap(report_error);
  // Every path ends by deleting the track script: a second run in the same folder waits
  // until this one is done instead of deleting the script under it. Ctrl-C (where the
  // user's setting lets it stop a command) ends the wait, and the run with it, having
  // touched nothing of the other run's.
  if (!hold_working_folder(break_signals_for_command())) end_program();
  state.table.count = 0;
  state.command_text = command_tail();
  if (state.command_text.empty()) {
    clear_screen();
    print_line(missing_command_line);
    show_help();
    run_finish_sequence();
  }
  const ParseResult result = parse_command_line(state.command_text, state.speed, state.table);
  if (result != ParseResult::parsed) {
    show_parse_message(result);
    run_finish_sequence();
  }
  write_track_script();
  run_track_loop(state.speed, state.table);
  run_finish_sequence();
}

void report_error() {
  clear_screen();
  print_line(error_report_first);
  print_text(error_report_err);
  print_integer(error_number(), IntegerWidth::bits16, false);
  print_text(error_report_erl);
  print_integer(error_line(), IntegerWidth::bits32, true);
  print_line("");
  run_finish_sequence();
}

void run_finish_sequence() {
  remove_track_script();
  end_program();
}

}  // namespace tunecut
