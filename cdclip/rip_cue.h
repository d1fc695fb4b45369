// The cue sheet of the rip, cdclip.cue beside the WAV files, written again after each
// verified copy from the whole disc. One that cannot be written is a warning on standard
// error; the copy's outcome stays as it was. CDCLIP_CUE=0 writes none.
#pragma once

#include <string>

#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

// The sheet's path beside `wav_name`.
std::string rip_cue_path(const std::string& wav_name);

// Writes the sheet of `disc` for the copy of `track` to `wav_name`, unless `setting`
// (CDCLIP_CUE's value, or nullptr) is 0 or empty; a warning when it cannot be written.
void write_rip_cue(const Disc& disc, int track, const std::string& wav_name, const char* setting);

}  // namespace tunecut::cdclip
