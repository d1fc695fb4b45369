// The environment's settings for reading a drive: CDCLIP_READ_OFFSET, CDCLIP_OVERREAD,
// CDCLIP_KEEP_SUSPECT and CDCLIP_TIME_LIMIT, read once the program has checked them
// (settings_check.h).
#pragma once

#include <functional>
#include <string>

#include "cdclip/copy/secure_copy.h"

namespace tunecut::cdclip {

// `lookup` gives a variable's value, or nullptr when it is not set. The values are those
// that refused_setting() lets through; a value it would refuse counts as unset.
SecureOptions read_drive_settings(const std::function<const char*(const char*)>& lookup,
                                  const std::string& wav_name);

// 'TRACK005.wav' -> 'TRACK005.suspect.wav': where CDCLIP_KEEP_SUSPECT=1 keeps a copy
// that was not verified.
std::string suspect_name_for(const std::string& wav_name);

}  // namespace tunecut::cdclip
