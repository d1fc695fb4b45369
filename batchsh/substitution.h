// The replaceable parameters of a batch line: %0 to %9 and %%.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunecut::batchsh {

// Replaces %0 to %9 by args[0] to args[9] (%0 is the batch file's name as it was typed; an
// argument that was not given stands for nothing) and %% by one %. Any other % stays as it
// stands, a % at the end of the line too.
std::string substitute_arguments(std::string_view line, const std::vector<std::string>& args);

}  // namespace tunecut::batchsh
