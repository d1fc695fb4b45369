// The program's start and end: start-up of the services, the trap's three states, the
// untrapped-error report, end_program and the end after an error. Exit code 0 always.
#include "base/program/program.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "base/commands/break_setting.h"
#include "base/commands/command_handover.h"
#include "base/console/console.h"
#include "base/console/keyboard.h"
#include "base/console/terminal.h"
#include "base/error/error_steps.h"
#include "base/error/untrapped_report.h"
#include "base/files/text_file.h"
#include "base/program/direct_output.h"

extern char** environ;

namespace tunecut {
namespace {

enum class TrapState { not_installed, armed, handling };

TrapState trap_state = TrapState::not_installed;
Handler trap_handler = nullptr;
ErrorNumber current_error = 0;
bool console_check = false;

// Thrown by end_program and caught by run_program alone: the way out of every phase.
struct ProgramEnd {};

void start_program() {
  numeric_setup();
  register_command_handover(nullptr, numeric_setup);
  // Ctrl-C is ignored before the console waits for the terminal's cursor answer (echo
  // off): a Ctrl-C then must not end the program and leave the terminal without echo.
  save_break_setting();
  start_console();
  // A run in the background of the terminal cannot wait for a key on it.
  console_check = ::isatty(0) == 1 && ::isatty(1) == 1 && terminal_in_foreground(0);
  start_text_files();
}

void put_console_back() {
  end_console();
  restore_break_setting();
}

// After an untrapped-error report: files closed, the key prompt when both standard input
// and output are terminals, the console and the break setting put back.
void end_after_error() {
  trap_state = TrapState::handling;
  // A failing end step releases its file before it raises, so this ends.
  for (int tries = 0; tries < 256; ++tries) {
    try {
      run_end_steps();
      break;
    } catch (const RaisedError& again) {
      write_direct(untrapped_report(again));
    }
  }
  if (console_check) {
    write_direct("\r\nHit any key to return to system");
    wait_for_key();
    write_direct("\r\n");
  }
  // The console takes the screen back below the report, then leaves it as it found it.
  reclaim_screen();
  put_console_back();
}

}  // namespace

void install_error_trap(Handler handler) {
  trap_handler = handler;
  trap_state = TrapState::armed;
}

ErrorNumber error_number() { return current_error; }
std::int32_t error_line() { return 0; }
bool is_console() { return console_check; }

void numeric_setup() {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "NO87=", 5) != 0) continue;
    const char* value = *entry + 5;
    while (*value == ' ') ++value;
    if (*value != '\0') write_direct(std::string(value) + "\r\n");
    return;
  }
}

[[noreturn]] void end_program() {
  current_error = 0;
  trap_state = TrapState::handling;
  run_end_steps();
  put_console_back();
  throw ProgramEnd{};
}

int run_program(void (*main_course)()) {
  try {
    start_program();
    try {
      main_course();
      end_program();
    } catch (const RaisedError& error) {
      current_error = error.number;
      if (trap_state != TrapState::armed || error.number < 1 || error.number > 255) throw;
      trap_state = TrapState::handling;
      trap_handler();
      end_program();
    }
  } catch (const RaisedError& error) {
    current_error = error.number;
    // The report goes past the console, like a command's output: the terminal wraps it.
    release_screen();
    write_direct(untrapped_report(error));
    end_after_error();
  } catch (const ProgramEnd&) {
  }
  return 0;
}

}  // namespace tunecut
