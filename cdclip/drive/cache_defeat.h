// Reads past a drive's cache: far reads sized from the buffer that page 2A reports, placed
// apart from every run of sectors that the drive may still hold.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tunecut::cdclip {

// The shape of a defeat. A drive's cache is one buffer (page 2A gives its size, B sectors)
// split into segments that it fills least recently used first; a read that continues a
// segment's run extends that segment, a read elsewhere takes a segment of its own. So a
// defeat reads `far_places` runs of sectors, each in a place of its own (not inside or
// right after anything the drive may hold, nor next to another run, read from the highest
// place down so that no run continues the one before), together B + 1 sectors: more
// than the whole buffer, in more places than a drive keeps segments. On a drive that
// tells of no buffer, each run is one sector: 16 sectors a defeat.
inline constexpr int far_places = 16;

class CacheDefeat {
 public:
  // Reads `count` sectors from `first` past the copy, for the defeat; false when the drive
  // refused.
  using FarRead = std::function<bool(std::int32_t first, std::int32_t count)>;

  // The audio lies in sectors [first_sector, end_sector).
  CacheDefeat(std::int32_t first_sector, std::int32_t end_sector, FarRead read)
      : first_(first_sector), end_(end_sector), read_(std::move(read)) {}

  // Page 2A's buffer size; 0 when the drive tells of none (or does not tell).
  void set_buffer_kb(int kb);
  std::int32_t buffer_sectors() const { return buffer_; }

  // Every read of the drive, the defeat's own included (it notes them itself).
  void note_read(std::int32_t first, std::int32_t count);

  // Makes the reads that follow, from sectors near `sector` on, come from the disc: unless
  // nothing there was read since the last defeat, the far reads. The sectors read.
  std::int64_t defeat(std::int32_t sector);

  // False once a defeat found no room on the disc for its far reads, or the drive refused
  // too many of them: what follows may come from the cache.
  bool defeats() const { return !failed_; }

 private:
  struct Run {
    std::int32_t first, end;
    bool own;  // one of the far reads
  };

  std::int32_t run_sectors() const;  // of each far read
  // Places for the far reads, `step` apart, the highest first; fewer than far_places when
  // there is no room. They keep clear of `sector` and of what the drive may hold: of each
  // run it read, the last `least_held` sectors (or the buffer's worth when more; all of the
  // run when it is shorter) and `read_ahead` after it.
  std::vector<std::int32_t> places(std::int32_t sector, std::int32_t step, std::int32_t least_held,
                                   std::int32_t read_ahead) const;

  std::int32_t first_, end_;
  FarRead read_;
  std::int32_t buffer_ = 0;  // sectors
  int buffer_kb_ = 0;        // as page 2A tells it
  std::vector<Run> runs_;    // read since the last defeat, or by it
  bool failed_ = false;
  bool in_defeat_ = false;  // the reads noted are the far reads
};

}  // namespace tunecut::cdclip
