// A CD drive's audio through libcdio-paranoia's drive layer: the drive opened for audio,
// its table of audio tracks, its speed, and the secure copy's readers: the drive's own
// stream by READ CD (with C2 pointers where page 2A offers them and a trial read gives
// them) and paranoia's corrected reads. Every read of the drive layer goes through one
// read_audio function, which a test may replace.
#pragma once

#include <cdio/cdio.h>

#include <functional>
#include <memory>
#include <string>

#include "cdclip/disc/drive_readers.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

class DriveAudio : public DriveReaders {
 public:
  ~DriveAudio() override = default;
  // The first and last sector of an audio track, as the drive layer's table has them (it
  // knows where the audio of a disc with a data session ends).
  virtual lsn_t track_first_sector(track_t track) const = 0;
  virtual lsn_t track_last_sector(track_t track) const = 0;
  virtual bool set_speed(int speed) = 0;
};

// The drive layer's read of `sectors` audio sectors from `begin` into `buffer`: the
// number of sectors read, or a negative number on failure. `buffer` may be nullptr (a read
// that paranoia makes only to empty the drive's cache); at most `sectors` are read.
using ReadAudio = std::function<long(void* buffer, lsn_t begin, long sectors)>;

struct DriveAudioSetup {
  // Ask the drive for its capabilities (page 2A, a trial READ CD with C2) and offer its
  // stream to the secure copy; off for an image read as a drive.
  bool is_drive = true;
  // In place of the drive layer's own read, for tests; empty: the drive's.
  ReadAudio read_audio;
  // After a stop signal every read fails at once; empty: reads are never stopped.
  StopCheck stop;
};

// Opens the audio of `cdio` (a drive, or an image read as one), which stays the caller's
// and outlives the result; `name` is for messages. nullptr with `*error` set when the
// drive cannot read audio.
std::unique_ptr<DriveAudio> open_drive_audio(CdIo_t* cdio, const std::string& name,
                                             std::string* error, DriveAudioSetup setup = {});

}  // namespace tunecut::cdclip
