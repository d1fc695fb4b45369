// Where cdclip.log goes.
#include "cdclip/riplog/log_file.h"

namespace tunecut::cdclip {

// Picks the log's path from the setting, else cuts the WAV name after its last slash: 'a/b.wav'
// gives 'a/cdclip.log', 'b.wav' gives 'cdclip.log'.
std::string log_path_for(const char* setting, const std::string& wav_name) {
  std::string value = setting ? setting : "";
  if (value == "0") return {};
  if (!value.empty()) return value;
  const std::size_t slash = wav_name.rfind('/');
  return slash == std::string::npos ? "cdclip.log" : wav_name.substr(0, slash + 1) + "cdclip.log";
}

}  // namespace tunecut::cdclip
