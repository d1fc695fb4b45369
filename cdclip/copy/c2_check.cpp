// The scan of a track against the copy and for C2 flags, and the re-reads of the doubtful sectors.
#include "cdclip/copy/c2_check.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "cdclip/copy/read_size.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

C2Check check_c2(SectorReader& reader, const TrackWindow& window, const CopySector& copy_sector,
                 const PassLimits& limits) {
  C2Check check;
  std::set<std::int32_t> flagged;
  auto flag = [&](std::int32_t index) {
    for (std::int32_t k = index - 1; k <= index + 1; ++k)
      if (k >= 0 && k < window.length_sectors) flagged.insert(k);
  };
  std::vector<std::uint8_t> buffer(sector_bytes(pass_read_sectors)), mine(bytes_per_sector);
  const ReadingFrom disc(reader, ReadFrom::disc);
  reader.defeat_cache(disc_sector_of(window, 0));
  for (std::int32_t done = 0; done < window.length_sectors;) {
    limits.check_stop();
    if (limits.out_of_time()) {
      check.ran_out_of_time = true;
      return check;
    }
    const std::int32_t count = std::min(pass_read_sectors, window.length_sectors - done);
    const auto chunk = std::span(buffer).first(sector_bytes(count));
    const WindowRead got = read_window(reader, window, done, count, chunk);
    if (!got.ok) {
      if (check.first_fault.empty()) check.first_fault = got.detail;
      for (std::int32_t i = 0; i < count; ++i) flag(done + i);
      done += count;
      continue;
    }
    // A sector the drive flags, or whose clean read does not hold the copy's audio, is
    // doubtful: the copy's reads may have been wrong alike. The drive may split a read into
    // commands that land apart, so each sector is matched where the one before it matched,
    // else searched for within one sector either way.
    int shift = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      if (!got.c2_flagged.empty() && got.c2_flagged[static_cast<std::size_t>(i)]) {
        flag(done + i);
        continue;
      }
      copy_sector(done + i, mine);
      auto holds_at = [&](int d) {
        const std::int64_t at =
            static_cast<std::int64_t>(sector_bytes(i)) + std::int64_t{d} * frame_bytes;
        return at >= 0 && at + bytes_per_sector <= static_cast<std::int64_t>(chunk.size()) &&
               std::memcmp(chunk.data() + at, mine.data(), bytes_per_sector) == 0;
      };
      if (holds_at(0) || holds_at(shift)) continue;
      if (i > 0 && i + 1 < count) {
        const std::vector<int> found = shifts_of(mine, std::span<const std::uint8_t>(chunk).subspan(
                                                           sector_bytes(i - 1), sector_bytes(3)));
        if (found.size() == 1) {
          shift = found[0];
          continue;
        }
      }
      flag(done + i);
    }
    done += count;
  }
  check.flagged = static_cast<std::int32_t>(flagged.size());

  std::vector<std::uint8_t> again(sector_bytes(3));
  for (const std::int32_t index : flagged) {
    copy_sector(index, mine);
    bool confirmed = false;
    for (int attempt = 0; attempt < limits.most_rereads && !confirmed; ++attempt) {
      limits.check_stop();
      if (limits.out_of_time()) {
        check.ran_out_of_time = true;
        break;
      }
      reader.defeat_cache(disc_sector_of(window, index));
      const WindowRead got = read_window(reader, window, index - 1, 3, again);
      if (!got.ok) {
        if (check.first_fault.empty()) check.first_fault = got.detail;
        continue;
      }
      confirmed = (got.c2_flagged.empty() || !got.c2_flagged[1]) &&
                  std::memcmp(again.data() + bytes_per_sector, mine.data(), bytes_per_sector) == 0;
    }
    if (!confirmed) check.suspects.push_back(index);
    if (check.ran_out_of_time) return check;
  }
  return check;
}

}  // namespace tunecut::cdclip
