// A drive's sectors as the secure copy reads them: whole sectors at any disc address, the
// drive's C2 error pointers where it gives them, and a way past what the drive (or the
// reading layer) kept of earlier reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tunecut::cdclip {

// C2 error pointers of one sector: one bit for each of its 2352 audio bytes.
inline constexpr int c2_bytes_per_sector = 294;

struct ReadStatus {
  bool ok = true;
  std::string detail;  // what the drive or the library said when the read failed
};

class SectorReader {
 public:
  virtual ~SectorReader() = default;
  // The disc's program area is sectors 0 to disc_sectors() - 1; the lead-in lies before
  // it and the lead-out after it.
  virtual std::int32_t disc_sectors() const = 0;
  // Whether read() fills in C2 pointers.
  virtual bool gives_c2() const = 0;
  // Whether a read outside the program area can be asked for at all.
  virtual bool can_overread() const = 0;
  // Reads `count` sectors from `first` on into `audio` (count * 2352 bytes). When
  // gives_c2(), `c2` (count * 294 bytes) receives the C2 pointers: a set bit marks an
  // audio byte that the drive could not correct. A failed read gives nothing.
  virtual ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                          std::span<std::uint8_t> c2) = 0;
  // Makes the next read of sectors near `sector` come from the disc, not from a copy
  // that the drive's cache or the reading layer kept of an earlier read.
  virtual void defeat_cache(std::int32_t sector) = 0;
  // False once a defeat of the cache could not be made (or no defeat can be): reads since
  // may have come from the drive's cache, and two of them agreeing proves nothing.
  virtual bool defeats_cache() const = 0;
  // Sectors asked of the drive so far, for the figures.
  virtual std::int64_t sectors_asked() const = 0;
};

}  // namespace tunecut::cdclip
