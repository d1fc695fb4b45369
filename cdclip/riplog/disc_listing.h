// What `cdclip /toc` prints: the disc's source, its tracks (number, kind, start, length,
// as sectors and as mm:ss:ff), the lead-out and the disc's ids.
#pragma once

#include <string>

#include "cdclip/accuraterip/accuraterip_id.h"

namespace tunecut::cdclip {

// `source` is 'drive VENDOR MODEL REVISION' or 'image PATH'. Lines end with '\n'.
std::string disc_listing(const std::string& source, const DiscToc& toc);

}  // namespace tunecut::cdclip
