// What a disc in a drive says of itself, as libcdio asks the drive: the catalog number
// and the ISRCs (READ SUB-CHANNEL), the flags of the TOC entries, and CD-TEXT (READ TOC
// format 5).
#pragma once

#include <cdio/cdio.h>

#include <string>
#include <string_view>

#include "cdclip/disc/disc_metadata.h"

namespace tunecut::cdclip {

// The metadata of the audio tracks `first`..`last`. What the drive does not give, or gives
// malformed (an MCN of zeros, an ISRC that is not 12 letters and digits), is left empty.
DiscMetadata read_drive_metadata(CdIo_t* cdio, int first, int last);

// `code` when it is a catalog number (13 digits, not all zeros), else empty.
std::string valid_catalog(std::string_view code);
// `code` when it is an ISRC (12 upper-case letters and digits, not all zeros), else empty.
std::string valid_isrc(std::string_view code);

}  // namespace tunecut::cdclip
