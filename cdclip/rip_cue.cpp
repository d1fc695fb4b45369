// Writes cdclip.cue after a verified copy.
#include "cdclip/rip_cue.h"

#include <cstdio>

#include "cdclip/output/track_file_name.h"
#include "cdclip/riplog/rip_cue_sheet.h"
#include "cdclip/setting_values.h"

namespace tunecut::cdclip {

// Builds the cue sheet in memory first, then hands it to replace_file to put beside the WAV, so
// that a sheet that cannot be built changes no file.
std::string rip_cue_path(const std::string& wav_name) {
  return folder_of(wav_name) + "/cdclip.cue";
}

void write_rip_cue(const Disc& disc, int track, const std::string& wav_name, const char* setting) {
  // No setting, or one that switch_value cannot read, counts as on.
  if (setting && !switch_value(setting).value_or(true)) return;
  const RipCueSheet sheet = rip_cue_sheet(disc, rip_file_names(wav_name, track));
  const std::string path = rip_cue_path(wav_name);
  // An empty text means that no sheet could be made and sheet.problem says why.
  const std::string error =
      sheet.text.empty() ? path + ": " + sheet.problem : replace_file(path, sheet.text);
  if (!error.empty())
    std::fprintf(stderr, "cdclip: warning: cue sheet not written: %s\n", error.c_str());
}

}  // namespace tunecut::cdclip
