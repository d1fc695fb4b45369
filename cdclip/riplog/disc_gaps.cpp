// Works out a disc's pregaps and sessions from its track spans.
#include "cdclip/riplog/disc_gaps.h"

#include <algorithm>

#include "cdclip/disc/disc_addresses.h"
#include "cdclip/riplog/toc_text.h"

namespace tunecut::cdclip {

// Turns the disc's track spans into a list with one entry for each track present, and answers
// questions from it. disc_gaps fills the list in order, judging a track by the span before it and
// by whether audio follows. toc_track_length and pregap_text then look tracks up by number through
// find, and take a track that is not listed as one that opens no session and has no pregap.
const TrackGaps* DiscGaps::find(int number) const {
  for (const TrackGaps& track : tracks)
    if (track.span.number == number) return &track;
  return nullptr;
}

DiscGaps disc_gaps(const Disc& disc) {
  DiscGaps gaps;
  gaps.pregaps_known = disc.pregaps_known();
  // Numbers that the disc lacks are skipped, so an index in the list is not a track number and
  // tracks[i - 1] is the nearest track before.
  for (int n = disc.first_track(); n <= disc.last_track(); ++n)
    if (disc.has_track(n)) gaps.tracks.push_back({disc.track(n)});
  std::vector<TrackGaps>& tracks = gaps.tracks;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    TrackGaps& track = tracks[i];
    if (i == 0) {
      // All that lies before the first track is its pregap: a start at 600 with 570 hidden sectors
      // gives 570 held and 30 silent. A negative start counts as 0, which also keeps the upper
      // bound of clamp from falling below its lower one.
      const std::int32_t before = std::max(track.span.first_sector, 0);
      track.held_pregap = std::clamp(disc.hidden_track_sectors(), 0, before);
      track.silent_pregap = before - track.held_pregap;
      continue;
    }
    const TrackSpan& last = tracks[i - 1].span;
    const std::int32_t gap =
        std::max(track.span.first_sector - (last.first_sector + last.length_sectors), 0);
    const bool audio_after =
        std::any_of(tracks.begin() + static_cast<std::ptrdiff_t>(i) + 1, tracks.end(),
                    [](const TrackGaps& t) { return t.span.is_audio; });
    if (!track.span.is_audio && last.is_audio && !audio_after && gap >= session_gap_sectors) {
      track.opens_session = 2;
      // What exceeds the session's gap is added to the pregap: a gap 100 sectors longer gives 150
      // + 100 = 250. The held part stays 0.
      track.silent_pregap = gap - session_gap_sectors + session_pregap_sectors;
      continue;
    }
    // The held part lies inside the span before and the gap after it, so no sector is counted
    // twice.
    track.held_pregap =
        std::clamp(disc.held_pregap_sectors(track.span.number), 0, last.length_sectors);
    track.silent_pregap = gap;
  }
  return gaps;
}

std::int32_t toc_track_length(const DiscToc& toc, const DiscGaps& gaps, std::size_t i) {
  const TocEntry& entry = toc.tracks[i];
  if (i + 1 == toc.tracks.size()) return toc.lead_out_sector - entry.start_sector;
  const TocEntry& next = toc.tracks[i + 1];
  // The TOC is read by index but the gaps by number, since the two lists need not line up.
  const TrackGaps* opening = gaps.find(next.number);
  const std::int32_t end =
      next.start_sector - (opening && opening->opens_session > 0 ? session_gap_sectors : 0);
  return end - entry.start_sector;
}

std::string pregap_text(const DiscGaps& gaps, int number) {
  // This comes before the lookup, so counts that are filled in are not shown when the disc could
  // not tell.
  if (!gaps.pregaps_known) return "unknown";
  const TrackGaps* track = gaps.find(number);
  if (!track || track->held_pregap + track->silent_pregap == 0) return "none";
  const std::int32_t total = track->held_pregap + track->silent_pregap;
  std::string text = std::to_string(total) + " (" + msf_text(total) + ")";
  if (track->held_pregap > 0) text += ", held " + std::to_string(track->held_pregap);
  if (track->silent_pregap > 0) text += ", silent " + std::to_string(track->silent_pregap);
  return text;
}

}  // namespace tunecut::cdclip
