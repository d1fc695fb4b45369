// The environment's settings for reading a drive: CDCLIP_READ_OFFSET, CDCLIP_OVERREAD,
// CDCLIP_KEEP_SUSPECT and CDCLIP_TIME_LIMIT, read and checked before the disc is opened.
#pragma once

#include <functional>
#include <string>

#include "cdclip/copy/secure_copy.h"

namespace tunecut::cdclip {

struct DriveSettings {
  SecureOptions options;
  std::string error;  // one line, when a setting cannot be read; options then unset
};

// `lookup` gives a variable's value, or nullptr when it is not set.
DriveSettings read_drive_settings(const std::function<const char*(const char*)>& lookup,
                                  const std::string& wav_name);

// 'TRACK005.wav' -> 'TRACK005.suspect.wav': where CDCLIP_KEEP_SUSPECT=1 keeps a copy
// that was not verified.
std::string suspect_name_for(const std::string& wav_name);

}  // namespace tunecut::cdclip
