// The fake drive's CD-TEXT as a drive gives it to READ TOC format 5: packs of 18 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/fake_drive/drive_config.h"

namespace tunecut::testing {

// The packs of `text` for a disc of tracks `first`..`last`: one block in ASCII, English,
// its title, performer and songwriter packs (each with its CRC) and then its three size
// packs. None when the disc has no CD-TEXT.
std::vector<std::uint8_t> cd_text_packs(const DiscText& text, int first, int last);

}  // namespace tunecut::testing
