// Finds the samples of a RIFF WAVE file: its format chunk must say 44.1 kHz 16-bit stereo
// PCM, and its data chunk is where the samples are.
#pragma once

#include <cstdint>

#include "cdclip/formats/image_bytes.h"

namespace tunecut::cdclip {

struct WaveData {
  std::uint64_t offset = 0;          // where the data chunk's bytes begin in the file
  std::uint64_t declared_bytes = 0;  // how many bytes its header says it holds
};

// A file whose RIFF and data sizes are both unknown (0 or 0xFFFFFFFF, as a file written to
// a pipe has them) holds data to its end. A CdclipFailure naming the file when it is no
// WAVE file, holds other audio than CD audio, or has no data chunk.
WaveData find_wave_data(ImageBytes& file);

}  // namespace tunecut::cdclip
