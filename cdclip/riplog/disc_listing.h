// What `cdclip /toc` prints: the disc's source, its tracks (number, kind, start, length,
// as sectors and as mm:ss:ff, pregap, the session it opens), the lead-out, hidden track one, the
// disc's ids and what the disc says of itself (MCN, ISRCs, flags, CD-TEXT).
#pragma once

#include <cstdint>
#include <string>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/disc_metadata.h"
#include "cdclip/riplog/disc_gaps.h"

namespace tunecut::cdclip {

// `source` is 'drive VENDOR MODEL REVISION' or 'image PATH'; `hidden_sectors` the audio
// before track 1's index 1 that a copy of track 0 reads (0: none). Lines end with '\n'.
std::string disc_listing(const std::string& source, const DiscToc& toc, const DiscGaps& gaps,
                         std::int32_t hidden_sectors, const DiscMetadata& metadata);

}  // namespace tunecut::cdclip
