// The disc that cdclip reads: its table of contents and its audio sectors. A CD drive or a
// disc image through libcdio in the program, a fake disc in the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tunecut::cdclip {

class DriveReaders;

struct TrackSpan {
  int number = 0;
  std::int32_t first_sector = 0;    // where the track starts on the disc
  std::int32_t length_sectors = 0;
  bool is_audio = true;
};

enum class ReadFault {
  none,
  unreadable,  // the disc gave no data for the sector
  skipped,     // correction gave up and filled in samples it could not read
};

struct SectorsRead {
  std::int32_t sectors = 0;  // whole sectors put into the buffer, from its start
  ReadFault fault = ReadFault::none;  // what stopped the read at the sector after those
  std::string detail;        // what the disc or the library said about a fault
};

class Disc {
 public:
  virtual ~Disc() = default;
  virtual int first_track() const = 0;
  virtual int last_track() const = 0;
  // A track from first_track() to last_track().
  virtual TrackSpan track(int number) const = 0;
  virtual bool is_image() const = 0;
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
