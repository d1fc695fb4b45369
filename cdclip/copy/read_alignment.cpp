// The probe reads of the alignment vote and the rule that counts them.
#include "cdclip/copy/read_alignment.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "cdclip/copy/read_size.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

constexpr int samples_per_sector = bytes_per_sector / frame_bytes;
// A probe reads the sector before and after its own: a read that lands up to a sector
// early or late still holds the whole sector.
constexpr std::int32_t probe_sectors = 3;
// Probes stand this far apart, so that no probe reads what another read.
constexpr std::int32_t probe_spacing = probe_sectors + 1;

std::string signed_text(int n) { return (n > 0 ? "+" : "") + std::to_string(n); }

// 0, 1, ... count - 1 in the order that halves the gaps left: 0, count/2, count/4, 3count/4...
std::vector<int> spread_order(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  std::vector<int> order;
  for (int k = 0; k < (1 << bits); ++k) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b)
      if (k & (1 << b)) reversed |= 1 << (bits - 1 - b);
    if (reversed < count) order.push_back(reversed);
  }
  return order;
}

}  // namespace

int AlignmentVote::others() const {
  int n = 0;
  for (const auto& [shift, count] : elsewhere) n += count;
  return n;
}

int AlignmentVote::most_other() const {
  int most = 0;
  for (const auto& [shift, count] : elsewhere) most = std::max(most, count);
  return most;
}

std::string AlignmentVote::seen_text() const {
  std::vector<int> shifts;
  for (const auto& [shift, count] : elsewhere) shifts.push_back(shift);
  if (agreeing > 0) shifts.push_back(0);
  if (shifts.empty()) return "no read could tell where";
  std::sort(shifts.begin(), shifts.end());
  std::string text = "seen at ";
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    if (i > 0) text += i + 1 == shifts.size() ? " and " : ", ";
    text += signed_text(shifts[i]);
  }
  return text + (shifts.size() == 1 && std::abs(shifts[0]) == 1 ? " sample" : " samples");
}

std::vector<std::int32_t> probe_spots(std::int32_t length_sectors, int count) {
  const std::int32_t usable = std::max<std::int32_t>(1, length_sectors - 2);
  const int slots = std::max(1, std::min<int>(count, usable / probe_spacing));
  std::vector<std::int32_t> spots;
  const std::vector<int> order = spread_order(slots);
  while (static_cast<int>(spots.size()) < count) {
    for (const int slot : order) {
      if (static_cast<int>(spots.size()) == count) break;
      const std::int64_t twice_slot = std::int64_t{2} * slot, twice_slots = std::int64_t{2} * slots;
      std::int32_t index =
          static_cast<std::int32_t>(1 + std::int64_t{usable} * (twice_slot + 1) / twice_slots);
      // A probe's read (from index - 1) never starts where a pass's read starts, so that it
      // cannot repeat how the drive landed there.
      if ((index - 1) % (pass_read_sectors / 2) == 0 && index + 1 < length_sectors) ++index;
      spots.push_back(std::min(index, std::max<std::int32_t>(0, length_sectors - 1)));
    }
  }
  return spots;
}

std::vector<int> shifts_of(std::span<const std::uint8_t> sector,
                           std::span<const std::uint8_t> probe) {
  std::vector<int> shifts;
  for (int d = -samples_per_sector; d <= samples_per_sector; ++d) {
    const std::size_t at = static_cast<std::size_t>(samples_per_sector + d) * frame_bytes;
    if (std::memcmp(probe.data() + at, sector.data(), frame_bytes) != 0) continue;
    if (std::memcmp(probe.data() + at, sector.data(), bytes_per_sector) == 0) shifts.push_back(d);
  }
  return shifts;
}

AlignmentVote vote_on_alignment(SectorReader& reader, const TrackWindow& window,
                                const CopySector& copy_sector, const PassLimits& limits,
                                const AlignmentRule& rule) {
  AlignmentVote vote;
  const std::vector<std::int32_t> spots = probe_spots(window.length_sectors, rule.most_probes);
  std::vector<std::uint8_t> sector(bytes_per_sector), probe(sector_bytes(probe_sectors));
  std::set<std::int32_t> probed;
  // From the disc: a probe answered from the cache would only repeat a pass's read. A
  // probe finds where the audio lands; C2 pointers only take its vote away.
  const ReadingFrom disc(reader, ReadFrom::disc_audio);
  reader.defeat_cache(disc_sector_of(window, spots.front()));
  for (int made = 0; made < rule.most_probes; ++made) {
    limits.check_stop();
    if (limits.out_of_time()) {
      vote.ran_out_of_time = true;
      return vote;
    }
    const int needed = rule.needed_base + rule.needed_per_other * vote.most_other();
    if (vote.agreeing >= needed) {
      vote.established = true;
      return vote;
    }
    if (vote.others() > 0 && vote.agreeing + (rule.most_probes - made) < needed) return vote;
    const std::int32_t index = spots[static_cast<std::size_t>(made)];
    // A spot probed before may still be in the drive's cache.
    if (!probed.insert(index).second) reader.defeat_cache(disc_sector_of(window, index));
    const WindowRead got = read_window(reader, window, index - 1, probe_sectors, probe);
    if (!got.ok ||
        std::find(got.c2_flagged.begin(), got.c2_flagged.end(), true) != got.c2_flagged.end()) {
      ++vote.no_vote;
      continue;
    }
    copy_sector(index, sector);
    const std::vector<int> shifts = shifts_of(sector, probe);
    if (shifts.size() == 1 && shifts[0] == 0) {
      ++vote.agreeing;
    } else if (shifts.size() == 1) {
      ++vote.elsewhere[shifts[0]];
    } else {
      ++vote.no_vote;
      if (!shifts.empty()) ++vote.indifferent;
    }
  }
  // Audio alike at every place a probe could tell (silence, a repeating sound) and no probe
  // against the copy: its alignment changes none of the audio the probes could see.
  vote.established =
      vote.agreeing >= rule.needed_base + rule.needed_per_other * vote.most_other() ||
      (vote.others() == 0 && vote.agreeing + vote.indifferent == rule.most_probes);
  return vote;
}

}  // namespace tunecut::cdclip
