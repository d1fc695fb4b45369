// Numbered errors: raise_error, the one program-wide error trap, the error table, and the
// steps other services register for a raised error and for the end of the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace tunecut {

using ErrorNumber = std::uint16_t;

// Where an error was raised: two 16-bit parts, shown as XXXX:XXXX by the untrapped-error
// report. Stable for one raising place (derived from its file and line).
struct ErrorLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// What raise_error throws. Only the trap of the main course catches it; everything else
// lets it pass. Not derived from std::exception, so no catch-all handler swallows it.
struct RaisedError {
  ErrorNumber number;
  ErrorLocation where;
};

// Raises numbered error n: runs the registered error steps and abandons the failing step.
// The raising place (file and line of the call) becomes the error's location.
[[noreturn]] void raise_error(ErrorNumber n, const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE());

// The text of an error number as the error table holds it ("Unprintable error" for a
// number of 1 to 255 without a row of its own).
std::string_view error_text(ErrorNumber n);

// True for the numbers that have a row of their own in the error table.
bool is_listed_error(ErrorNumber n);

using Step = void (*)();
void register_error_step(Step step);  // runs on every raised error, before the trap
void register_end_step(Step step);    // runs when the program ends, before the console

}  // namespace tunecut
