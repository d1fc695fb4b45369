// Which command interpreter runs a command: the value of COMSPEC when the environment has
// one, else the batchsh installed beside the running program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tunecut {

// The value of the first environment entry that begins with exactly "COMSPEC=" (upper
// case, byte for byte), unchanged; nullopt when there is none.
std::optional<std::string_view> comspec_value(const char* const* envp);

// The interpreter to start for a program whose own file lies in program_dir.
std::filesystem::path interpreter_path(const char* const* envp,
                                       const std::filesystem::path& program_dir);

}  // namespace tunecut
