// What `cdclip --help` (or -h, or /?) and `cdclip --version` print.
#pragma once

#include <string>

namespace tunecut::cdclip {

// The call, what it does, and every setting with the values it takes (settings_check.h).
std::string usage_text();

// 'cdclip (tunecut) 1.0.0' and a newline.
std::string version_text();

}  // namespace tunecut::cdclip
