// A CD drive's audio through libcdio-paranoia's drive layer: the drive opened for audio,
// its table of audio tracks, its speed, and reads with paranoia's error correction.
#pragma once

#include <cdio/cdio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "outside/cdclip/disc.h"

namespace tunecut::cdclip {

// Retries of one sector before correction gives up on it (and the copy fails). Paranoia
// compares its count with this only at multiples of 5, so it stays one.
inline constexpr int max_retries = 20;
static_assert(max_retries % 5 == 0);

class DriveAudio {
 public:
  virtual ~DriveAudio() = default;
  // The first and last sector of an audio track, as the drive layer's table has them (it
  // knows where the audio of a disc with a data session ends).
  virtual lsn_t track_first_sector(track_t track) const = 0;
  virtual lsn_t track_last_sector(track_t track) const = 0;
  virtual bool set_speed(int speed) = 0;
  // Reads `count` sectors from `sector` on with paranoia's full correction.
  virtual SectorsRead read_corrected(std::int32_t sector, std::int32_t count,
                                     std::span<std::uint8_t> out) = 0;
};

// Opens the audio of `cdio` (a drive, or an image read as one), which stays the caller's
// and outlives the result; `name` is for messages. nullptr with `*error` set when the
// drive cannot read audio.
std::unique_ptr<DriveAudio> open_drive_audio(CdIo_t* cdio, const std::string& name,
                                             std::string* error);

}  // namespace tunecut::cdclip
