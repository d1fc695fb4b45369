// The disc that CDCLIP_DEVICE names, opened by the reader that fits it: a cue sheet or a
// TOC file by cdclip's own (image/cue_disc.h, image/toc_disc.h), anything else (a drive,
// an NRG image, libcdio's default drive for an empty name) through libcdio
// (drive/libcdio_disc.h).
#pragma once

#include <memory>
#include <string>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

// Opens `device`; a drive's reads end at once after a stop signal (`stop`). A
// CdclipFailure with the reason when there is no drive, no disc, or an image that cannot
// be opened.
std::unique_ptr<Disc> open_disc(const std::string& device, const StopCheck& stop);

}  // namespace tunecut::cdclip
