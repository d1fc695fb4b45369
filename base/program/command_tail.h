// The command tail: the program's arguments joined with single blanks, leading blanks
// dropped, a-z upper-cased, trailing blanks kept. Never cut.
#pragma once

#include <string>
#include <vector>

namespace tunecut {

// Records the program's arguments (argv[1] onwards) once, at start.
void set_program_arguments(std::vector<std::string> arguments);

// A new text on every call, always with the same content.
std::string command_tail();

// The normalisation alone, for a tail given as one text.
std::string normalise_command_tail(std::string raw);

}  // namespace tunecut
