// A FLAC file's samples, decoded with libFLAC, exactly from any sample: only 44.1 kHz
// 16-bit stereo files whose header gives their length.
#pragma once

#include <memory>

#include "cdclip/image/data_file_audio.h"

namespace tunecut::cdclip {

// A CdclipFailure naming the file when it is no FLAC file cdclip can read.
std::unique_ptr<DataFileAudio> open_flac_audio(std::unique_ptr<ImageBytes> file);

}  // namespace tunecut::cdclip
