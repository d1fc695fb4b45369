// The folder and the temporary name of a track's WAV file, from its final name.
#include "cdclip/output/track_file_name.h"

#include <filesystem>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {

std::string folder_of(const std::string& final_name) {
  const auto parent = std::filesystem::path(final_name).parent_path();
  // A bare "T.wav" has an empty parent, which could not be opened as a folder.
  return parent.empty() ? std::string(".") : parent.string();
}

std::string temporary_name_pattern(const std::string& final_name) {
  const auto path = std::filesystem::path(final_name);
  if (path.filename().empty()) return "";
  // In the same folder, so the later rename stays within one file system.
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

bool is_temporary_wav_name(std::string_view name) {
  constexpr std::string_view wav = ".wav.";
  constexpr std::size_t random = 6;  // the XXXXXX that mkstemp fills
  // At least 13 characters, which also keeps the substr offsets below in range; "..wav.abcdef" has
  // 12 and is refused.
  if (name.size() < 1 + 1 + wav.size() + random || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - random);
  for (const char c : tail) {
    // Spelled out as ASCII ranges, so the locale has no say.
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  // In ".T.wav.abcdef" these are the five characters from index 2, ".wav.".
  return sys::equal_ignoring_case(name.substr(name.size() - random - wav.size(), wav.size()), wav);
}

}  // namespace tunecut::cdclip
