// The running processes of a program in a folder, found through /proc, for tests that must
// signal a program that another one started.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tunecut::testing {

// The ids of the processes named `name` (as /proc/PID/comm gives it) whose current folder
// is `folder`.
std::vector<pid_t> processes_in(const std::filesystem::path& folder, const std::string& name);

}  // namespace tunecut::testing
