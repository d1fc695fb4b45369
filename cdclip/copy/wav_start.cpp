// The WAV header that a copy writes first.
#include "cdclip/copy/wav_start.h"

#include <string>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"

namespace tunecut::cdclip {

// Writes the header from the sector count alone, ahead of the audio, and returns the byte count
// that header promises.
std::uint64_t start_wav_file(TrackFile& file, const TrackSpan& track) {
  const std::uint64_t data_bytes = sector_bytes(track.length_sectors);
  // Checked in 64 bits because the cast below would wrap a larger count.
  if (data_bytes > 0xFFFFFFFFull - wav_header_bytes)
    fail("track " + std::to_string(track.number) + " is too long for a WAV file");
  file.write(wav_header(static_cast<std::uint32_t>(data_bytes)));
  return data_bytes;
}

}  // namespace tunecut::cdclip
