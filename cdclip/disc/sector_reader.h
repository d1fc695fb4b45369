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

// Where the reads that follow must come from. A drive answers a read from its cache when it
// still holds the sectors; a defeat of the cache (defeat_cache) pushes them out where the
// drive's buffer is as large as it says, and reads that bypass the cache (FUA) come from
// the disc on a drive that honours them.
enum class ReadFrom {
  anywhere,  // the cache may answer: the first read of a sector
  disc,      // the disc, with the drive's C2 pointers where it gives them
  // The disc, the audio alone: C2 pointers may be left out (a drive gives none with a read
  // that bypasses its cache); for reads whose sectors another read, with its pointers, has
  // checked already
  disc_audio,
};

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
  // Where the reads from now on must come from; a reader that cannot bypass the cache reads
  // as it always does (and relies on defeat_cache).
  void read_from(ReadFrom from) { from_ = from; }
  ReadFrom reads_from() const { return from_; }
  // Sectors asked of the drive so far, for the figures.
  virtual std::int64_t sectors_asked() const = 0;

 private:
  ReadFrom from_ = ReadFrom::anywhere;
};

// Reads of `reader` from `from` while it lives; then as before.
class ReadingFrom {
 public:
  ReadingFrom(SectorReader& reader, ReadFrom from) : reader_(reader), before_(reader.reads_from()) {
    reader_.read_from(from);
  }
  ~ReadingFrom() { reader_.read_from(before_); }
  ReadingFrom(const ReadingFrom&) = delete;
  ReadingFrom& operator=(const ReadingFrom&) = delete;

 private:
  SectorReader& reader_;
  ReadFrom before_;
};

}  // namespace tunecut::cdclip
