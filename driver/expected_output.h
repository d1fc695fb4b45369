// For the tests of the whole tool: what it writes when an error reaches the trap, and
// the untrapped report that follows when the cleanup fails again.
#pragma once

#include <regex>
#include <string>

namespace tunecut::testing {

// The error report on the standard-output route, for error number n.
inline std::string error_report(int number) {
  return "Something went wrong. Please check your Commandline. If you can't find\r\n"
         " anything wrong, notify the author. ERR= " +
         std::to_string(number) + "  ERL= 0 \r\n\r\n";
}

// The untrapped report of error 5 (its address depends on where it was raised).
inline const std::regex& untrapped_illegal_function_call() {
  static const std::regex report(
      "\r\nIllegal function call in line No line number in module TNCUT    at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return report;
}

}  // namespace tunecut::testing
