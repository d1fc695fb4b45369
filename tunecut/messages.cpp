// The help text and how it is shown.
#include "tunecut/messages.h"

#include <algorithm>
#include <cstddef>

#include "base/console/print.h"

namespace tunecut {
namespace {

// The texts joined at compile time into one array of characters (without a terminator).
template <const std::string_view&... parts>
constexpr auto joined() {
  // The size is the sum of the lengths of all parts. The braces initialise the array, which a
  // constexpr function needs before C++20.
  std::array<char, (parts.size() + ...)> text{};
  // The fold below runs left to right, and each part moves this on by its length, so the second
  // part lands at 8, right after "tunecut ".
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), text.begin() + at), at += parts.size()), ...);
  return text;
}

// These are template arguments by reference, so they must have static storage and cannot be locals
// of a function.
constexpr std::string_view credit_head = "tunecut ";
constexpr std::string_view credit_tail =
    ", the track copier for audio CDs. Free software, no warranty.";
constexpr auto credit_text = joined<credit_head, tool_version, credit_tail>();

}  // namespace

// The credit line needs its explicit length because the joined array has no terminator.
const std::array<std::string_view, 12> help_lines = {
    "",
    "tunecut <speed> <tracks>",
    "speed is the reading speed. Please note that you have to ensure that the",
    "given value is supported by your CD-Rom. Otherwise reading may be poor.",
    "tracks means the tracklist. You can give the following data:",
    "a) single tracks separated from each other by a comma: 1,3,4",
    "b) a sequence of tracks in ascending/descending order: 1-5 or 9-7",
    "c) a combination: 1,3,6-9,12,15-13",
    "Please note that there must not be spaces within the tracklist!",
    "",
    std::string_view(credit_text.data(), credit_text.size()),
    "Please report problems to the tunecut project's issue tracker.",
};

// main_course prints the missing command line message first, so the user sees thirteen lines.
void show_help() {
  for (std::string_view line : help_lines) print_line(line);
}

}  // namespace tunecut
