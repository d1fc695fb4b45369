// Where the tracks of a disc image lie on the disc, by the rules that every image reader
// (cue sheet, TOC file) lays its tracks out by. Silence that the disc holds and the image
// does not (a cue sheet's PREGAP and POSTGAP, a TOC file's SILENCE before START) takes disc
// sectors: every later address moves, and no track's copy holds it. A data track after the
// audio opens the disc's second session 11400 sectors after the last audio track ends;
// what the image holds between the two is no track's audio. A track that the image lacks
// (a data track in no file) takes its disc sectors and none of the image's.
#pragma once

#include <cstdint>
#include <vector>

#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

// From the end of a session's last track to the first track of the next: the lead-out
// (6750 sectors), the next lead-in (4500) and the track's pregap (150).
inline constexpr std::int32_t session_gap_sectors = 11400;

// One track as an image gives it, in the order of the disc. The image's sectors of the
// tracks, end to end, are held_pregap and held of each track in turn.
struct ImageTrack {
  int number = 0;
  bool is_audio = true;
  std::int64_t silent_pregap = 0;   // disc sectors before held_pregap that the image lacks
  std::int64_t held_pregap = 0;     // the image's sectors up to the track's INDEX 01 (for
                                    // the first track: all of them before it)
  std::int64_t held = 0;            // the image's sectors from INDEX 01 to the next
                                    // track's pregap, or to the image's end
  std::int64_t silent_postgap = 0;  // disc sectors after held that the image lacks
  bool opens_session = false;       // the image says a session after the first begins here
  std::int64_t absent = 0;          // the track's disc sectors from INDEX 01 on that the image
                                    // lacks altogether: a data track in none of its files
};

struct DiscAddresses {
  // Each track's INDEX 01 on the disc, and the sectors its copy takes from the image: its
  // own, and the pregap the image holds of the track after it in the same session.
  std::vector<TrackSpan> tracks;
  std::int32_t lead_out_sector = 0;
  // Where each copy begins among the image's sectors end to end.
  std::vector<std::int64_t> image_first;
};

// True when tracks[i] opens a session after the first: the image says so, or it is the
// first data track after the audio with no audio track behind it (an enhanced CD).
bool opens_later_session(const std::vector<ImageTrack>& tracks, std::size_t i);

// The disc addresses of `tracks`; a CdclipFailure when the disc would be longer than
// any disc image.
DiscAddresses place_on_disc(const std::vector<ImageTrack>& tracks);

}  // namespace tunecut::cdclip
