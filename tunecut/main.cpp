// tunecut: copies audio CD tracks to WAV files. "tunecut <speed> <tracks>".
#include <string>
#include <vector>

#include "base/program/command_tail.h"
#include "base/program/program.h"
#include "tunecut/main_course.h"

int main(int argc, char** argv) {
  tunecut::set_program_arguments(std::vector<std::string>(argv + 1, argv + argc));
  return tunecut::run_program(tunecut::main_course);
}
