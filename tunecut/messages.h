// Every message the tool shows: the help text, the three messages of a bad command line,
// and the error report.
#pragma once

#include <array>
#include <string_view>

#include "tunecut/version.h"

namespace tunecut {

inline constexpr std::string_view missing_command_line = "Missing Commandline. Help reads as this:";
inline constexpr std::string_view command_line_reads = "Your Commandline which reads:";
inline constexpr std::string_view command_line_has_errors =
    "has errors. Please correct them and try again.";
inline constexpr std::string_view illegal_speed_message = "Illegal Speed Parameter";
inline constexpr std::string_view track_list_error = "Error in Tracklist";

inline constexpr std::string_view error_report_first =
    "Something went wrong. Please check your Commandline. If you can't find";
inline constexpr std::string_view error_report_err = " anything wrong, notify the author. ERR=";
inline constexpr std::string_view error_report_erl = " ERL=";

// The twelve lines of the help text, the last two the credit notice.
extern const std::array<std::string_view, 12> help_lines;

// Writes the help text, one print_line a line.
void show_help();

}  // namespace tunecut
