// Lays out the disc's table of contents for `cdclip /toc`.
#include "cdclip/riplog/disc_listing.h"

#include <cstdio>

#include "cdclip/riplog/metadata_text.h"
#include "cdclip/riplog/musicbrainz_id.h"
#include "cdclip/riplog/toc_text.h"

namespace tunecut::cdclip {

// Builds the listing from top to bottom as one string and prints nothing itself. The rows follow
// the TOC, and each one finds its pregap and session in the gaps by track number, while the disc
// ids are worked out from the TOC alone. The source and the metadata values pass through one_line,
// so that a line break in them cannot start a line of its own.
std::string disc_listing(const std::string& source, const DiscToc& toc, const DiscGaps& gaps,
                         std::int32_t hidden_sectors, const DiscMetadata& metadata) {
  std::string out = one_line(source) + "\n";
  int audio = 0;
  // is_audio adds 1 when true and 0 when false.
  for (const TocEntry& entry : toc.tracks) audio += entry.is_audio;
  out += std::to_string(toc.tracks.size()) + (toc.tracks.size() == 1 ? " track" : " tracks") +
         " (" + std::to_string(audio) + " audio), " + std::to_string(toc.lead_out_sector) +
         " sectors (" + msf_text(toc.lead_out_sector) + ")\n";
  out += "track  type       start  (mm:ss:ff)     length  (mm:ss:ff)  pregap\n";
  for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
    const TocEntry& entry = toc.tracks[i];
    const std::int32_t length = toc_track_length(toc, gaps, i);
    char line[128];
    // The buffer holds just the columns of bounded width; the pregap and session texts vary in
    // length and are appended to the string instead.
    std::snprintf(line, sizeof line, "   %02d  %-5s  %10d  (%s)  %9d  (%s)  ", entry.number,
                  entry.is_audio ? "audio" : "data", static_cast<int>(entry.start_sector),
                  msf_text(entry.start_sector).c_str(), static_cast<int>(length),
                  msf_text(length).c_str());
    out += line + pregap_text(gaps, entry.number);
    // A track that the gaps do not list, as with an empty DiscGaps, gets its row without a
    // session.
    const TrackGaps* track = gaps.find(entry.number);
    if (track && track->opens_session > 0)
      out += "; opens session " + std::to_string(track->opens_session);
    out += "\n";
  }
  char line[128];
  std::snprintf(line, sizeof line, "lead-out    %10d  (%s)\n",
                static_cast<int>(toc.lead_out_sector), msf_text(toc.lead_out_sector).c_str());
  out += line;
  // The count comes from the caller and not from track 1's start, so a disc whose first track
  // starts late can still show none.
  out += "hidden track one: " +
         (hidden_sectors > 0 ? std::to_string(hidden_sectors) + " sectors (" +
                                   msf_text(hidden_sectors) + "), copied by /track=0"
                             : std::string("none")) +
         "\n";
  // The CDDB id is a part of the AccurateRip id, so both lines come from one calculation.
  const AccurateRipId id = accuraterip_id(toc);
  out += "AccurateRip id: " + accuraterip_id_text(id) + "\n";
  out += "CDDB id: " + cddb_id_text(id.cddb) + "\n";
  const MusicBrainzToc musicbrainz = musicbrainz_toc(toc);
  out += "MusicBrainz disc id: " + musicbrainz_disc_id(musicbrainz) + "\n";
  out += "MusicBrainz lookup: " + musicbrainz_lookup_url(musicbrainz) + "\n";
  // Fields that the disc does not give are absent from the list, so without metadata the
  // MusicBrainz lookup is the last line.
  for (const auto& [key, value] : metadata_fields(metadata))
    out += key + ": " + one_line(value) + "\n";
  return out;
}

}  // namespace tunecut::cdclip
