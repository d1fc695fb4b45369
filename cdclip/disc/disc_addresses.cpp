// Lays an image's tracks on the disc: held sectors and silent ones in the order of the
// disc, the session gap before an enhanced CD's data.
#include "cdclip/disc/disc_addresses.h"

#include <limits>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// A disc longer than this (about eight days) is taken for a damaged image.
constexpr std::int64_t most_disc_sectors = std::numeric_limits<std::int32_t>::max() / 2;

}  // namespace

bool opens_later_session(const std::vector<ImageTrack>& tracks, std::size_t i) {
  if (i == 0 || i >= tracks.size()) return false;
  if (tracks[i].opens_session) return true;
  if (tracks[i].is_audio || !tracks[i - 1].is_audio) return false;
  for (std::size_t k = i + 1; k < tracks.size(); ++k)
    if (tracks[k].is_audio) return false;
  return true;
}

DiscAddresses place_on_disc(const std::vector<ImageTrack>& tracks) {
  DiscAddresses out;
  std::int64_t disc = 0;   // where the next track's pregap begins on the disc
  std::int64_t image = 0;  // and among the image's sectors
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const ImageTrack& t = tracks[i];
    for (std::int64_t n : {t.silent_pregap, t.held_pregap, t.held, t.silent_postgap, t.absent})
      if (n < 0 || n > most_disc_sectors) fail("the disc image is too long for a disc");
    std::int64_t start = disc + t.silent_pregap + t.held_pregap;
    // The session gap replaces whatever pregap the image gives the track.
    if (opens_later_session(tracks, i)) start = disc + session_gap_sectors;
    image += t.held_pregap;
    std::int64_t copied = t.held;
    if (i + 1 < tracks.size() && !opens_later_session(tracks, i + 1))
      copied += tracks[i + 1].held_pregap;
    disc = start + t.absent + t.held + t.silent_postgap;
    copied += t.absent;
    if (disc + copied > most_disc_sectors) fail("the disc image is too long for a disc");
    out.tracks.push_back({t.number, static_cast<std::int32_t>(start),
                          static_cast<std::int32_t>(copied), t.is_audio});
    out.image_first.push_back(image);
    image += t.held;
  }
  out.lead_out_sector = static_cast<std::int32_t>(disc);
  return out;
}

}  // namespace tunecut::cdclip
