// Finds the drive's read offset from the database's sums of a known disc.
#include "cdclip/find_offset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_lookup.h"
#include "cdclip/copy/read_offset_window.h"
#include "cdclip/copy/read_size.h"
#include "cdclip/copy/rip_track.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/disc/shifted_sums.h"
#include "cdclip/open_disc.h"
#include "cdclip/stop_signal.h"

namespace tunecut::cdclip {
namespace {

constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;
// Tracks read: enough that two agree where one is not in the database or reads badly.
constexpr std::size_t tracks_read = 3;

std::string signed_text(int samples) { return (samples > 0 ? "+" : "") + std::to_string(samples); }

void check_stop() {
  if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};
}

// The tracks to read, as many as tracks_read: the disc's inner audio tracks, the shortest
// first, as the sectors around them are audio on every drive; then its first and last,
// whose margin beyond the disc's ends the drive may not read (it is silence then, and the
// sums do not reach it for the offsets that such a drive can have). Only tracks that the
// database's blocks hold.
std::vector<TrackSpan> tracks_to_read(const Disc& disc, AccurateRipLookup& lookup) {
  std::vector<TrackSpan> audio;
  for (int n = disc.first_track(); n <= disc.last_track(); ++n)
    if (disc.has_track(n) && disc.track(n).is_audio) audio.push_back(disc.track(n));
  std::size_t slots = 0;
  for (const AnswerBlock& block : lookup.answer().blocks)
    slots = std::max(slots, block.tracks.size());
  std::vector<TrackSpan> inner, ends;
  for (std::size_t i = 0; i < audio.size(); ++i) {
    if (lookup.toc_index(audio[i]) >= slots || audio[i].length_sectors <= 0) continue;
    (i == 0 || i + 1 == audio.size() ? ends : inner).push_back(audio[i]);
  }
  auto shorter = [](const TrackSpan& x, const TrackSpan& y) {
    return x.length_sectors < y.length_sectors;
  };
  std::stable_sort(inner.begin(), inner.end(), shorter);
  std::stable_sort(ends.begin(), ends.end(), shorter);
  inner.insert(inner.end(), ends.begin(), ends.end());
  if (inner.size() > tracks_read) inner.resize(tracks_read);
  std::sort(inner.begin(), inner.end(),
            [](const TrackSpan& x, const TrackSpan& y) { return x.number < y.number; });
  return inner;
}

// The drive's stream over the track and shift_margin_sectors on each side, as it comes
// (no offset applied), read once in order; silence where it lies outside the program area.
// Empty when a read failed.
std::vector<std::uint8_t> read_with_margin(SectorReader& reader, const TrackSpan& track) {
  const TrackWindow window{track.first_sector - shift_margin_sectors,
                           track.length_sectors + 2 * shift_margin_sectors, 0, false};
  std::vector<std::uint8_t> audio(sector_bytes(window.length_sectors));
  for (std::int32_t done = 0; done < window.length_sectors;) {
    check_stop();
    const std::int32_t count = std::min(pass_read_sectors, window.length_sectors - done);
    const auto part = std::span(audio).subspan(sector_bytes(done), sector_bytes(count));
    if (!read_window(reader, window, done, count, part).ok) return {};
    done += count;
  }
  return audio;
}

struct TrackFinding {
  TrackSpan track;
  bool read = false;
  std::vector<ShiftMatch> matches;
};

}  // namespace

void find_drive_offset(std::optional<int> speed) {
  const auto started = std::chrono::steady_clock::now();
  const char* device = std::getenv("CDCLIP_DEVICE");
  const auto disc = open_disc(device ? device : "", stop_signal);
  DriveReaders* drive = disc->drive_readers();
  if (disc->is_image() || !drive)
    fail("/offset reads a CD drive, and a disc image holds the disc's own samples");
  AccurateRipSettings settings = accuraterip_settings(false, std::getenv);
  settings.limits.stop = stop_signal;
  if (!settings.on)
    fail(
        "/offset compares the drive's reads with the AccurateRip database, and "
        "CDCLIP_ACCURATERIP turns lookups off");
  if (speed) disc->set_speed(*speed);
  AccurateRipLookup lookup(*disc, settings);
  const DatabaseAnswer& answer = lookup.answer();
  check_stop();
  switch (answer.state) {
    case DatabaseState::not_in_database:
      fail(
          "the AccurateRip database does not know this disc, so its sums cannot show the "
          "drive's read offset; try a disc that others have copied");
    case DatabaseState::found:
      break;
    default:
      fail("the AccurateRip database is unreachable; the drive's read offset cannot be found");
  }

  SectorReader* plain = drive->plain_reader();
  SectorReader& reader = plain ? *plain : drive->corrected_reader();
  const std::int64_t asked_before = reader.sectors_asked();
  std::vector<TrackFinding> findings;
  for (const TrackSpan& track : tracks_to_read(*disc, lookup)) {
    TrackFinding finding{track, false, {}};
    const std::vector<std::uint8_t> audio = read_with_margin(reader, track);
    if (!audio.empty()) {
      finding.read = true;
      const std::int64_t margin = shift_margin_sectors * frames_per_sector;
      const FrameSource frames = [&](std::int64_t first, std::span<std::uint8_t> out) {
        std::memcpy(out.data(), audio.data() + (margin + first) * frame_bytes, out.size());
      };
      finding.matches =
          matches_at_shifts(answer, lookup.toc_index(track), track_place(*disc, track), frames);
    }
    findings.push_back(std::move(finding));
  }
  check_stop();

  // Each offset: the tracks that match there, and their confidence.
  std::map<int, std::pair<int, int>> offsets;
  std::size_t tracks_read_well = 0;
  for (const TrackFinding& f : findings) {
    char head[32];
    std::snprintf(head, sizeof head, "Track %02d: ", f.track.number);
    if (!f.read) {
      std::printf("%sread error, not used\n", head);
      continue;
    }
    ++tracks_read_well;
    if (f.matches.empty())
      std::printf("%sno match at any read offset from -%d to +%d\n", head, most_shift_samples,
                  most_shift_samples);
    for (const ShiftMatch& m : f.matches) {
      std::printf("%sAccurateRip confidence %d at read offset %s\n", head, m.confidence,
                  signed_text(m.shift).c_str());
      ++offsets[m.shift].first;
      offsets[m.shift].second += m.confidence;
    }
  }
  const std::size_t needed = std::min<std::size_t>(2, std::max<std::size_t>(findings.size(), 1));
  int best = 0;
  std::pair<int, int> best_score{0, 0};
  for (const auto& [offset, score] : offsets)
    if (static_cast<std::size_t>(score.first) >= needed && score > best_score) {
      best = offset;
      best_score = score;
    }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long long sectors = static_cast<long long>(reader.sectors_asked() - asked_before);
  if (best_score.first == 0)
    fail("no read offset from -" + std::to_string(most_shift_samples) + " to +" +
         std::to_string(most_shift_samples) + " gives sums the database knows on " +
         (needed == 1 ? "the track" : std::to_string(needed) + " tracks") + " (" +
         std::to_string(tracks_read_well) + " of " + std::to_string(findings.size()) +
         " tracks read); the disc may be damaged, or known only from other pressings");
  std::printf(
      "Read offset %s: %d of %zu tracks agree, confidence %d (drive %s; %lld sectors "
      "read in %.1f s)\n",
      signed_text(best).c_str(), best_score.first, findings.size(), best_score.second,
      drive->identity().c_str(), sectors, seconds);
  std::printf("Use it with CDCLIP_READ_OFFSET=%s\n", signed_text(best).c_str());
  std::fflush(stdout);
}

}  // namespace tunecut::cdclip
