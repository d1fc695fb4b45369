// A drive's sectors for the tests of the secure copy, scripted: audio that differs in
// every sector, a read offset, faults per sector (unreadable, wrong on the first reads,
// wrong the same way or differently on every read), C2 pointers honest or absent, a
// cache that hands back what it read before until defeated, reads that slip, and a count
// of what was asked.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cdclip/disc/sector_reader.h"

namespace tunecut::cdclip {

class FakeDiscReader final : public SectorReader {
 public:
  enum class Fault { unreadable, wrong_first_reads, wrong_same, wrong_random };
  struct SectorFault {
    Fault fault;
    int tries = 0;  // unreadable / wrong for the first `tries` reads; 0: for ever
  };

  explicit FakeDiscReader(std::int32_t disc_sectors) : disc_sectors_(disc_sectors) {}

  // The disc's byte `at` (from sector 0), silence outside the program area.
  std::uint8_t disc_byte(std::int64_t at) const;
  // The disc's audio of `count` sectors from `first` on.
  std::vector<std::uint8_t> disc_audio(std::int32_t first, std::int32_t count) const;

  std::int32_t disc_sectors() const override { return disc_sectors_; }
  bool gives_c2() const override { return c2; }
  bool can_overread() const override { return true; }
  ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                  std::span<std::uint8_t> c2_out) override;
  void defeat_cache(std::int32_t sector) override;
  bool defeats_cache() const override { return defeats; }
  std::int64_t sectors_asked() const override { return asked; }

  bool c2 = false;
  bool silent = false;          // the disc holds nothing but silence
  int read_offset_samples = 0;  // +N: the disc's samples come N late
  std::map<std::int32_t, SectorFault> faults;
  bool overread_allowed = false;
  bool caches = false;  // a read of sectors read before gives them again
  bool defeats = true;  // false: defeat_cache leaves the cache as it is, and says so
  // Read commands (counted from 0) that start this many samples late.
  std::map<int, int> slips;
  std::int64_t asked = 0;
  int commands = 0;
  int cache_defeats = 0;

 private:
  std::int32_t disc_sectors_;
  std::map<std::int32_t, int> reads_of_;
  std::map<std::int32_t, std::vector<std::uint8_t>> cache_;
};

}  // namespace tunecut::cdclip
