// For the tests of the whole tool: the help text, what it writes when an error reaches
// the trap, and the untrapped report that follows when the cleanup fails again.
#pragma once

#include <regex>
#include <string>
#include <string_view>

namespace tunecut::testing {

// What the tool writes on a pipe when it is started without a command line.
inline constexpr std::string_view help_output =
    "Missing Commandline. Help reads as this:\r\n"
    "\r\n"
    "tunecut <speed> <tracks>\r\n"
    "speed is the reading speed. Please note that you have to ensure that the\r\n"
    "given value is supported by your CD-Rom. Otherwise reading may be poor.\r\n"
    "tracks means the tracklist. You can give the following data:\r\n"
    "a) single tracks separated from each other by a comma: 1,3,4\r\n"
    "b) a sequence of tracks in ascending/descending order: 1-5 or 9-7\r\n"
    "c) a combination: 1,3,6-9,12,15-13\r\n"
    "Please note that there must not be spaces within the tracklist!\r\n"
    "\r\n"
    "tunecut 1.0.0, the track copier for audio CDs. Free software, no warranty.\r\n"
    "Please report problems to the tunecut project's issue tracker.\r\n";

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
