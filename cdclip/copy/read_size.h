// How much one read of a pass over a track asks for: of an image in the plain copy, of a
// drive in each pass of the verified copy.
#pragma once

#include <cstdint>

namespace tunecut::cdclip {

// Track sectors asked for in one read of a pass: about 3.4 seconds of audio, 600 KB.
inline constexpr std::int32_t pass_read_sectors = 256;

}  // namespace tunecut::cdclip
