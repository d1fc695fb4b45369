// The disc through libcdio: a CD drive, copied through its readers for the secure copy
// (drive/drive_audio.h), or a disc image (NRG), read with plain sector reads: an image
// holds the exact bytes, with no jitter or scratches to correct. A cue sheet and a TOC
// file are read by image/cue_disc.h and image/toc_disc.h instead.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

// Opens `device` (a drive such as /dev/sr0, or an NRG image), or libcdio's default
// drive when it is empty; a drive's reads end at once after a stop signal (`stop`). A
// CdclipFailure with the reason when there is no drive, no disc, or an image that cannot be
// opened. A drive's facts beyond its TOC (metadata, pregaps) are kept in `facts_folder`
// (drive/drive_facts.h) when there is one, and asked of the drive when first wanted and
// not kept there.
std::unique_ptr<Disc> open_libcdio_disc(const std::string& device, const StopCheck& stop,
                                        std::optional<std::string> facts_folder = std::nullopt);

}  // namespace tunecut::cdclip
