// Finding the command interpreter: COMSPEC as the environment holds it, else batchsh.
#include "base/commands/interpreter_path.h"

namespace tunecut {

std::optional<std::string_view> comspec_value(const char* const* envp) {
  constexpr std::string_view name = "COMSPEC=";
  if (envp == nullptr) return std::nullopt;
  for (const char* const* entry = envp; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with(name)) return text.substr(name.size());
  }
  return std::nullopt;
}

std::filesystem::path interpreter_path(const char* const* envp,
                                       const std::filesystem::path& program_dir) {
  if (auto value = comspec_value(envp)) return std::filesystem::path(*value);
  // Without a folder of its own the program names no interpreter; starting the empty path
  // then fails like a missing file.
  if (program_dir.empty()) return {};
  return program_dir / "batchsh";
}

}  // namespace tunecut
