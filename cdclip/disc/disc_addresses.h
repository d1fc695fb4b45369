// Where a disc image's tracks lie on the disc they stand for: a pregap takes disc sectors
// whether the image holds its audio or not, and on an enhanced CD the data track, in a
// second session, begins a fixed gap after the audio session's last sector.
#pragma once

#include <cstdint>

namespace tunecut::cdclip {

// Sectors from the end of the audio session's last track to the first track of the next
// session: the first session's lead-out (6750), the next one's lead-in (4500) and the
// first track's pregap (150). They hold no audio of any track.
inline constexpr std::int32_t session_gap_sectors = 11400;

}  // namespace tunecut::cdclip
