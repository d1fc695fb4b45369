// The drive's own stream for the secure copy: plain READ CD commands, C2 pointers included
// where the drive gives them, with no correction between the drive and the copy. On a
// drive that takes reads with FUA, the reads that must come from the disc bypass its cache:
// READ(12) with FUA, and where the drive gives C2 pointers and they are wanted, a READ CD
// of the same sectors for them, which must hold the same audio.
#pragma once

#include <cdio/cdio.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cdclip/disc/sector_reader.h"
#include "cdclip/drive/cache_defeat.h"
#include "cdclip/drive/read_cutoff.h"

namespace tunecut::cdclip {

class DriveStreamReader final : public SectorReader {
 public:
  // Reads `cdio` (which outlives the reader), whose program area has `disc_sectors`
  // sectors; `c2`: ask the drive for C2 pointers with the audio; `cache`: the drive's
  // (outliving the reader too), told of every read. Once `cutoff` (which outlives the
  // reader) is reached, every read fails without reaching the drive. `fua`: the drive takes
  // READ(12) with FUA at 2352-byte blocks.
  DriveStreamReader(CdIo_t* cdio, std::int32_t disc_sectors, bool c2, bool fua, CacheDefeat& cache,
                    const ReadCutoff& cutoff)
      : cdio_(cdio),
        disc_sectors_(disc_sectors),
        c2_(c2),
        fua_(fua),
        cache_(cache),
        cutoff_(cutoff) {}

  std::int32_t disc_sectors() const override { return disc_sectors_; }
  bool gives_c2() const override { return c2_; }
  bool can_overread() const override { return true; }
  std::int64_t sectors_asked() const override { return asked_; }

  ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                  std::span<std::uint8_t> c2) override;
  // The far reads of the drive's CacheDefeat.
  void defeat_cache(std::int32_t sector) override;
  bool defeats_cache() const override { return cache_.defeats(); }

 private:
  static std::string read_error(std::int32_t first, std::int32_t count);
  // READ CD, with C2 pointers when the reader gives them.
  bool read_cd(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
               std::span<std::uint8_t> c2);
  // The read from the disc: FUA, and on a reader with C2 pointers (unless only the audio is
  // wanted) a READ CD for them; a sector that the READ CD does not hold is flagged throughout.
  bool read_disc(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                 std::span<std::uint8_t> c2);

  CdIo_t* cdio_;
  std::int32_t disc_sectors_;
  bool c2_;
  bool fua_;
  CacheDefeat& cache_;
  const ReadCutoff& cutoff_;
  std::int64_t asked_ = 0;
  std::vector<std::uint8_t> buffer_;    // audio and C2 pointers as the drive interleaves them
  std::vector<std::uint8_t> again_;     // the READ CD beside a read with FUA
  std::vector<std::uint8_t> again_c2_;  // its C2 pointers
};

}  // namespace tunecut::cdclip
