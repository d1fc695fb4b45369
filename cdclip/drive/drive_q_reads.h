// The Q sub-channel of a drive through libcdio: READ CD of CD-DA sectors with the
// formatted Q (sub-channel selection 010b) after each sector's audio.
#pragma once

#include <cdio/cdio.h>

#include <memory>

#include "cdclip/drive/drive_pregaps.h"

namespace tunecut::cdclip {

// Reads of `cdio`, a drive, which stays the caller's and outlives the result.
std::unique_ptr<QReads> drive_q_reads(CdIo_t* cdio);

}  // namespace tunecut::cdclip
