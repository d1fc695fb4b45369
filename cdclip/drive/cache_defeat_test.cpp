// Where the far reads of a cache's defeat land: clear of what the drive may hold, and on a
// disc too small for the wide floor, clear of whole runs unless the drive tells of a buffer
// that drives have.
#include "cdclip/drive/cache_defeat.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tunecut::cdclip {
namespace {

TEST(CacheDefeat, FarReadsKeepClearOfWhatTheDriveMayHold) {
  // Sectors [0, 1000) were read; the defeat comes before a re-read of sector 1000.
  const struct {
    const char* name;
    std::int32_t disc_end;
    int told_kb;
    bool defeats;
    std::int32_t lowest;  // no far read starts below this
  } rows[] = {
      // Room past the run's last 2048 sectors and 512 around the sector.
      {"a disc with room, no buffer told", 3000, 0, true, 1512},
      // Only 18 sectors beyond the sector's surroundings: the floor does not fit, and the
      // run may be held whole.
      {"a small disc, no buffer told", 1530, 0, false, 1000},
      {"a small disc, 64 KB told", 1530, 64, false, 1000},
      // A buffer that drives have is trusted: its worth and 64 sectors are kept clear of.
      {"a small disc, 512 KB told", 1530, 512, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<std::int32_t, std::int32_t>> reads;
    CacheDefeat cache(0, row.disc_end, [&](std::int32_t first, std::int32_t count) {
      reads.emplace_back(first, count);
      return true;
    });
    cache.set_buffer_kb(row.told_kb);
    cache.note_read(0, 1000);
    cache.defeat(1000);
    EXPECT_EQ(cache.defeats(), row.defeats);
    for (const auto& [first, count] : reads) {
      EXPECT_GE(first, row.lowest);
      EXPECT_LE(first + count, row.disc_end);
      // Never within the buffer's worth of the run's end, nor near the sector.
      EXPECT_TRUE(first + count <= 1000 - cache.buffer_sectors() || first >= 1512)
          << first << "+" << count;
    }
    if (row.defeats) {
      EXPECT_GE(reads.size(), 16u);
    }
  }
}

}  // namespace
}  // namespace tunecut::cdclip
