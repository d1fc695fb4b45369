// The disc that cdclip reads: its table of contents and its audio sectors. A CD drive or a
// disc image through libcdio in the program, a fake disc in the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cdclip/disc/disc_metadata.h"

namespace tunecut::cdclip {

class DriveReaders;

struct TrackSpan {
  int number = 0;
  std::int32_t first_sector = 0;  // where the track starts on the disc
  std::int32_t length_sectors = 0;
  bool is_audio = true;
};

enum class ReadFault {
  none,
  unreadable,  // the disc gave no data for the sector
  skipped,     // correction gave up and filled in samples it could not read
};

struct SectorsRead {
  std::int32_t sectors = 0;           // whole sectors put into the buffer, from its start
  ReadFault fault = ReadFault::none;  // what stopped the read at the sector after those
  std::string detail;                 // what the disc or the library said about a fault
};

class Disc {
 public:
  virtual ~Disc() = default;
  virtual int first_track() const = 0;
  virtual int last_track() const = 0;
  // True for a track number the disc has. A disc image may skip numbers (a cue sheet with
  // TRACK 01 and TRACK 05); a drive's tracks run from first_track() to last_track().
  virtual bool has_track(int number) const {
    return number >= first_track() && number <= last_track();
  }
  // A track for which has_track() holds.
  virtual TrackSpan track(int number) const = 0;
  // Why `track` cannot be copied whole from this disc (a disc image that ends inside it),
  // empty when nothing stands against it before it is read.
  virtual std::string missing_part(const TrackSpan& track) const {
    (void)track;
    return {};
  }
  // Where the disc's last session ends (the lead-out), as a sector address. A disc that
  // knows nothing more ends with its last track.
  virtual std::int32_t lead_out_sector() const {
    const TrackSpan last = track(last_track());
    return last.first_sector + last.length_sectors;
  }
  virtual bool is_image() const = 0;
  // Sectors of audio before track 1's index 1 (hidden track one); 0 when the disc has
  // none, or when they cannot be read from it.
  virtual std::int32_t hidden_track_sectors() const { return 0; }
  // What the disc says of itself: MCN, CD-TEXT, ISRCs and flags; none when it says nothing.
  virtual DiscMetadata metadata() const { return {}; }
  // The sectors of the pregap of track `number` (its INDEX 00 up to its INDEX 01) that the
  // copy of the track before it ends with; 0 when the disc knows of none.
  virtual std::int32_t held_pregap_sectors(int number) const {
    (void)number;
    return 0;
  }
  // false when the disc could not tell where its pregaps are: a drive without usable Q sub-channel
  virtual bool pregaps_known() const { return true; }
  // Sets the drive's reading speed; false when the drive refused. An image ignores it.
  virtual bool set_speed(int speed) = 0;
  // Reads up to `count` sectors of `track` starting at `sector` (a disc address inside the
  // track) into `out`, which holds at least count sectors. Bytes as on the disc:
  // 16-bit stereo samples, little-endian.
  virtual SectorsRead read(const TrackSpan& track, std::int32_t sector, std::int32_t count,
                           std::span<std::uint8_t> out) = 0;
  // A drive's readers for the secure copy; nullptr for a disc image, which holds the exact
  // bytes and is copied with read() alone.
  virtual DriveReaders* drive_readers() { return nullptr; }
};

}  // namespace tunecut::cdclip
