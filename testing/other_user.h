// Acting as another user in a test: the command that runs a program as that user, whether
// this machine lets the test do so, and the built programs placed where that user can run
// them, since the build itself may lie in a folder that only its owner can enter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tunecut::testing {

// The words that run the command after them as user `uid` (with the group of that number
// and no other groups).
std::vector<std::string> as_user(int uid);

// Places tunecut and batchsh (hard links, or copies where the build lies on another file
// system) in `folder` and sees that user `uid` can run them from there, which needs every
// folder above it open to that user. Gives "" when the test can go on, else the reason
// to skip it: the test is not root, the switch to the user is refused, or the user cannot
// reach or run the programs.
std::string place_programs_for(int uid, const std::filesystem::path& folder);

}  // namespace tunecut::testing
