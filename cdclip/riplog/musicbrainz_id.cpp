// Computes the MusicBrainz disc id and its lookup address.
#include "cdclip/riplog/musicbrainz_id.h"

#include <cstdio>

#include "cdclip/riplog/sha1.h"

namespace tunecut::cdclip {
namespace {

// Turns a table of contents into the id and web address of a disc. musicbrainz_toc chooses the
// tracks that count and adds the lead-in to every address; musicbrainz_disc_id hashes the result
// as text, and musicbrainz_lookup_url puts that id and the same numbers in the address. The last
// two add no offset themselves, so they need the addresses already shifted.
constexpr std::int32_t lead_in_sectors = 150;
// Between the end of one session and the start of the next: its lead-out, lead-in and
// pregap.
constexpr std::int32_t session_gap_sectors = 11400;

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

MusicBrainzToc musicbrainz_toc(const DiscToc& toc) {
  // `end` is one past the last audio track, so data tracks before or between audio tracks still
  // count.
  std::size_t end = toc.tracks.size();
  while (end > 0 && !toc.tracks[end - 1].is_audio) --end;
  const bool enhanced = end > 0 && end < toc.tracks.size();
  if (end == 0) end = toc.tracks.size();  // a disc of data alone counts every track
  MusicBrainzToc out;
  if (end == 0) return out;
  out.first_track = toc.tracks.front().number;
  out.last_track = toc.tracks[end - 1].number;
  std::int32_t lead_out = toc.lead_out_sector;
  if (enhanced) {
    // A data track too close to the audio for a session between them ends the audio itself.
    lead_out = toc.tracks[end].start_sector - session_gap_sectors;
    // Data at 51400 puts the audio's end at 40000, written as 40150. Data at 9000 would put it at
    // -2400, before the audio starts, so 9000 itself is used, written as 9150.
    if (lead_out <= toc.tracks[end - 1].start_sector) lead_out = toc.tracks[end].start_sector;
  }
  out.lead_out = lead_out + lead_in_sectors;
  for (std::size_t i = 0; i < end; ++i)
    out.starts.push_back(toc.tracks[i].start_sector + lead_in_sectors);
  return out;
}

std::string musicbrainz_disc_id(const MusicBrainzToc& toc) {
  std::string text = hex(toc.first_track, 2) + hex(toc.last_track, 2) + hex(toc.lead_out, 8);
  for (int n = 1; n <= 99; ++n) {
    // Below the first track this wraps to a huge index, which the first test in `present` rules
    // out. With first track 3, slots 1 and 2 are zeros and starts[0] goes in slot 3.
    const std::size_t i = static_cast<std::size_t>(n - toc.first_track);
    const bool present = n >= toc.first_track && i < toc.starts.size();
    text += hex(present ? toc.starts[i] : 0, 8);
  }
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  const auto digest = sha1(text);
  std::string id;
  // The 20 bytes of a SHA-1 make six groups of three and one of two: 28 characters, the last a
  // '-'.
  for (std::size_t at = 0; at < digest.size(); at += 3) {
    const std::size_t left = digest.size() - at;
    const std::uint32_t group = std::uint32_t(digest[at]) << 16 |
                                (left > 1 ? std::uint32_t(digest[at + 1]) << 8 : 0) |
                                (left > 2 ? digest[at + 2] : 0);
    id += alphabet[group >> 18 & 63];
    id += alphabet[group >> 12 & 63];
    id += left > 1 ? alphabet[group >> 6 & 63] : '-';
    id += left > 2 ? alphabet[group & 63] : '-';
  }
  return id;
}

std::string musicbrainz_lookup_url(const MusicBrainzToc& toc) {
  std::string url = "https://musicbrainz.org/cdtoc/attach?id=" + musicbrainz_disc_id(toc) +
                    "&tracks=" + std::to_string(toc.last_track) +
                    "&toc=" + std::to_string(toc.first_track) + "+" +
                    std::to_string(toc.last_track) + "+" + std::to_string(toc.lead_out);
  for (const std::int32_t start : toc.starts) url += "+" + std::to_string(start);
  return url;
}

}  // namespace tunecut::cdclip
