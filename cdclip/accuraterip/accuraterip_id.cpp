// The AccurateRip and CDDB ids of a disc from its table of contents.
#include "cdclip/accuraterip/accuraterip_id.h"

#include <algorithm>
#include <cstdio>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

// The lead-in before sector 0, which the CDDB id counts.
constexpr std::int32_t lead_in_sectors = 150;

// Adds the decimal digits from the last one: 154 gives 4 + 5 + 1 = 10. Zero and negative numbers
// give 0, as the loop does not run.
int digit_sum(std::int64_t n) {
  int sum = 0;
  for (; n > 0; n /= 10) sum += static_cast<int>(n % 10);
  return sum;
}

std::int64_t seconds_from_lead_in(std::int32_t sector) {
  return (static_cast<std::int64_t>(sector) + lead_in_sectors) / sectors_per_second;
}

}  // namespace

DiscToc disc_toc(const Disc& disc) {
  DiscToc toc;
  for (int n = disc.first_track(); n <= disc.last_track(); ++n) {
    if (!disc.has_track(n)) continue;  // an image's numbers may skip
    const TrackSpan span = disc.track(n);
    // The disc's own number is kept, since after a gap it no longer follows from the position in
    // the list.
    toc.tracks.push_back({n, span.first_sector, span.is_audio});
  }
  toc.lead_out_sector = disc.lead_out_sector();
  return toc;
}

AccurateRipId accuraterip_id(const DiscToc& toc) {
  AccurateRipId id;
  // The sums wrap at 32 bits, as the database's own do.
  std::uint32_t id1 = 0, id2 = 0;
  for (const TocEntry& entry : toc.tracks) {
    if (!entry.is_audio) continue;
    ++id.audio_tracks;
    // A negative start counts as 0; cast as it is, it would become a huge unsigned number.
    const auto start = static_cast<std::uint32_t>(std::max(entry.start_sector, 0));
    id1 += start;
    // The count was raised above, so it is this track's number among the audio tracks. Starts 0
    // and 11413 add 1 * 1 and 11413 * 2, which makes 22827.
    id2 += std::max<std::uint32_t>(start, 1) * static_cast<std::uint32_t>(id.audio_tracks);
  }
  const auto lead_out = static_cast<std::uint32_t>(std::max(toc.lead_out_sector, 0));
  id1 += lead_out;
  id2 += lead_out * static_cast<std::uint32_t>(id.audio_tracks + 1);
  id.id1 = id1;
  id.id2 = id2;
  id.cddb = cddb_id(toc);
  return id;
}

std::uint32_t cddb_id(const DiscToc& toc) {
  // Without this, front() below would read from an empty vector.
  if (toc.tracks.empty()) return 0;
  int digits = 0;
  for (const TocEntry& entry : toc.tracks)
    digits += digit_sum(seconds_from_lead_in(entry.start_sector));
  // Both ends are rounded down to seconds before the subtraction; subtracting sectors first could
  // give a different second.
  const std::int64_t seconds = seconds_from_lead_in(toc.lead_out_sector) -
                               seconds_from_lead_in(toc.tracks.front().start_sector);
  // Digit sum, seconds and track count share one number: 31, 736 and 4 give 1f02e004.
  return static_cast<std::uint32_t>(digits % 0xff) << 24 |
         (static_cast<std::uint32_t>(seconds) & 0xffff) << 8 |
         (static_cast<std::uint32_t>(toc.tracks.size()) & 0xff);
}

std::string database_file_name(const AccurateRipId& id) {
  char name[64];
  // The remainder holds the count to three digits, so the name is 39 characters and fits the
  // buffer.
  std::snprintf(name, sizeof name, "dBAR-%03d-%08x-%08x-%08x.bin", id.audio_tracks % 1000,
                static_cast<unsigned>(id.id1), static_cast<unsigned>(id.id2),
                static_cast<unsigned>(id.cddb));
  return name;
}

std::string database_url(std::string_view base, const AccurateRipId& id) {
  char folders[16];
  std::snprintf(folders, sizeof folders, "/%x/%x/%x/", static_cast<unsigned>(id.id1 & 0xf),
                static_cast<unsigned>(id.id1 >> 4 & 0xf), static_cast<unsigned>(id.id1 >> 8 & 0xf));
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + folders + database_file_name(id);
}

}  // namespace tunecut::cdclip
