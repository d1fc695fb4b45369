// Paranoia's corrected reads of a drive for the secure copy: full correction with a bounded
// number of retries of a sector, a sector that correction gave up on reported, and a fresh
// paranoia after each defeat of the cache.
#pragma once

#include <cdio/paranoia/cdda.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/sector_reader.h"
#include "cdclip/drive/cache_defeat.h"
#include "cdclip/drive/paranoia_library.h"
#include "cdclip/drive/read_cutoff.h"

namespace tunecut::cdclip {

// Retries of one sector before correction gives up on it (and the copy fails). Paranoia
// compares its count with this only at multiples of 5, so it stays one.
inline constexpr int max_retries = 20;
static_assert(max_retries % 5 == 0);

class CorrectedReader final : public SectorReader {
 public:
  // Reads `drive` (opened by the drive layer, and outliving the reader), whose program
  // area has `disc_sectors` sectors; `drive_sectors_asked` counts the sectors that the
  // drive layer asks of the drive, paranoia's reads and this reader's own included;
  // `cache` defeats the drive's cache (and outlives the reader). The drive layer's reads
  // fail once `cutoff` is reached, in the way that ends paranoia's read at once (see
  // drive_audio.cpp); this reader then fails at once too.
  CorrectedReader(cdrom_drive_t* drive, std::int32_t disc_sectors,
                  const std::int64_t& drive_sectors_asked, CacheDefeat& cache,
                  const ReadCutoff& cutoff)
      : drive_(drive),
        disc_sectors_(disc_sectors),
        sectors_asked_(drive_sectors_asked),
        cache_(cache),
        cutoff_(cutoff) {}

  std::int32_t disc_sectors() const override { return disc_sectors_; }
  bool gives_c2() const override { return false; }
  bool can_overread() const override { return false; }
  std::int64_t sectors_asked() const override { return sectors_asked_; }

  ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                  std::span<std::uint8_t> c2) override;
  // Forgets paranoia (so that no fragment of an earlier read stands in for a new one) and
  // makes the far reads of the drive's CacheDefeat.
  void defeat_cache(std::int32_t sector) override;
  bool defeats_cache() const override { return cache_.defeats(); }

  // Whether paranoia gave up on the sector it is reading now. The read fails then
  // whatever paranoia does next, so the drive layer fails the reads that are left of
  // it at once (the way cut-off reads fail), instead of letting paranoia retry on and
  // fill in the sectors up to it with silence where nothing reads.
  bool gave_up_on_sector() const;

 private:
  // Drops paranoia and the audio kept of the last sector read.
  void forget();
  // Drops paranoia after it gave up a sector, or was left in a read, without freeing it;
  // `why` says which sector and why.
  void abandon(std::string why);
  // The paranoias dropped unfreed; after this many the reader fails every read.
  static constexpr int most_abandoned = 8;
  int abandoned_ = 0;
  std::string last_abandoned_;  // the last abandonment's sector and why

  cdrom_drive_t* drive_;
  std::int32_t disc_sectors_;
  const std::int64_t& sectors_asked_;
  CacheDefeat& cache_;
  const ReadCutoff& cutoff_;
  ParanoiaHandle paranoia_;  // made, and seeked, at a read that does not read on
  std::int32_t next_ = -1;   // the sector paranoia reads next; -1 when there is none
  std::int32_t start_ = 0;   // the sector paranoia was seeked to
  int drifts_ = 0;           // the drift corrections paranoia made since
  // The audio of sector next_ - 1, as this paranoia gave it.
  std::array<std::uint8_t, bytes_per_sector> last_{};
  bool has_last_ = false;
};

}  // namespace tunecut::cdclip
