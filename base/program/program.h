// The program's start and end: the trap's three states, the error report for errors the
// trap does not take, end_program, the NO87 notice, and the exit code (always 0).
#pragma once

#include <cstdint>

#include "base/error/error.h"

namespace tunecut {

using Handler = void (*)();

// Runs the program: start-up, then main_course, and gives the exit code (always 0).
// Errors raised with raise_error are caught here: the first one after install_error_trap
// goes to the handler, every other one ends the program through the untrapped-error report.
int run_program(void (*main_course)());

// Arms the trap: the next raised error (1 to 255) goes to handler, once.
void install_error_trap(Handler handler);

// Inside the handler: the number handed over, and the error line (0 in this program).
ErrorNumber error_number();
std::int32_t error_line();

// Ends the program in order: error number 0, the trap closed, the end steps (files
// closed), the console put back. Never returns.
[[noreturn]] void end_program();

// The numeric set-up: writes the NO87 notice when the environment asks for one. Runs at
// start-up and again after every command.
void numeric_setup();

// Console check, taken at start-up: standard input and standard output are terminals.
bool is_console();

}  // namespace tunecut
