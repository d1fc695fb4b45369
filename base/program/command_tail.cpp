// The command tail: built once from the program's arguments, normalised on every call
// (leading blanks dropped, ASCII letters in upper case).
#include "base/program/command_tail.h"

#include "base/sys/ascii_case.h"

namespace tunecut {
namespace {

std::string& raw_tail() {
  static std::string tail;
  return tail;
}

}  // namespace

void set_program_arguments(std::vector<std::string> arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  raw_tail() = std::move(joined);
}

std::string command_tail() { return normalise_command_tail(raw_tail()); }

std::string normalise_command_tail(std::string raw) {
  size_t first = raw.find_first_not_of(' ');
  raw.erase(0, first == std::string::npos ? raw.size() : first);
  return sys::to_upper_ascii(raw);
}

}  // namespace tunecut
