// The folder and the temporary name of a track's WAV file, from its final name.
#include "outside/cdclip/track_file_name.h"

#include <filesystem>

namespace tunecut::cdclip {

std::string folder_of(const std::string& final_name) {
  const auto parent = std::filesystem::path(final_name).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string temporary_name_pattern(const std::string& final_name) {
  const auto path = std::filesystem::path(final_name);
  if (path.filename().empty()) return "";
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

}  // namespace tunecut::cdclip
