// The disc's MusicBrainz disc id, made from its table of contents, and the address at
// which the MusicBrainz site looks the disc up (or lets one attach it to a release).
#pragma once

#include <string>

#include "cdclip/accuraterip/accuraterip_id.h"

namespace tunecut::cdclip {

// What the id is made of: the first and last track counted, and each track's start and
// the lead-out as sector addresses with the 150 sectors of the lead-in (LBA + 150). An
// enhanced CD (data tracks after the audio, in a session of their own) counts its audio
// tracks alone, up to where the first of those data tracks starts less the 11400 sectors
// between two sessions.
struct MusicBrainzToc {
  int first_track = 0;
  int last_track = 0;
  std::int32_t lead_out = 0;
  std::vector<std::int32_t> starts;  // of tracks first_track to last_track, in order
};

MusicBrainzToc musicbrainz_toc(const DiscToc& toc);

// The 28-character id: the SHA-1 of the TOC written in hex, in base64 with '.', '_' and
// '-' for '+', '/' and '='.
std::string musicbrainz_disc_id(const MusicBrainzToc& toc);

// 'https://musicbrainz.org/cdtoc/attach?id=ID&tracks=LAST&toc=FIRST+LAST+LEADOUT+START...'
std::string musicbrainz_lookup_url(const MusicBrainzToc& toc);

}  // namespace tunecut::cdclip
