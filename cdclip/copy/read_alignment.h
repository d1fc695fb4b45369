// Where a drive's reads land, established rather than assumed: two passes that agree prove
// only that they agree, so reads of the drive made apart from the passes, at spots across
// the track, are each matched against the copy to find how many samples early or late
// they land. The copy's alignment is established when a clear majority of them find the
// copy's audio at its own place.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "cdclip/copy/read_offset_window.h"
#include "cdclip/copy/secure_read.h"
#include "cdclip/disc/sector_reader.h"

namespace tunecut::cdclip {

// The rule: probe reads go on until the ones that find the copy's audio at its own place
// number at least `needed_base` plus `needed_per_other` times the most that found it at any
// one other place (established), or until `most_probes` were made (not established). A
// drive whose reads slip now and then lands them at its own place far more often than at
// any other, so a copy at a wrong place cannot gather that lead. A probe that finds the
// audio nowhere within a sector either way (a fault, a read that dropped samples, C2 flags)
// or at several places (silence, a repeating sound) casts no vote.
struct AlignmentRule {
  int needed_base = 16;
  int needed_per_other = 2;
  int most_probes = 64;
};

struct AlignmentVote {
  int agreeing = 0;              // probes that found the copy's audio at its own place
  std::map<int, int> elsewhere;  // samples late (+) or early (-) -> probes that found it there
  int no_vote = 0;               // probes that found it nowhere or at several places
  int indifferent = 0;           // of those, probes whose audio is alike at several places
  bool established = false;
  bool ran_out_of_time = false;
  int others() const;      // probes that found it elsewhere, in all
  int most_other() const;  // the most that found it at any one other place
  // "seen at -1, 0 and +2 samples"; "no read could tell where" when no probe voted
  std::string seen_text() const;
};

// The track sectors probed, in the order of probing: spread over the track so that the
// first ones already cover it, apart from each other by more than a probe reads, and never
// where a pass's read starts.
std::vector<std::int32_t> probe_spots(std::int32_t length_sectors, int count);

// Track sector `index` of the copy: 2352 bytes.
using CopySector = std::function<void(std::int32_t index, std::span<std::uint8_t> audio)>;

// Probes the drive through `reader` (the cache defeated first) against the copy.
AlignmentVote vote_on_alignment(SectorReader& reader, const TrackWindow& window,
                                const CopySector& copy_sector, const PassLimits& limits,
                                const AlignmentRule& rule = {});

// The samples (within one sector either way) at which `probe` (three sectors read for track
// sectors index - 1 to index + 1) holds `sector` (the copy's sector index): +N when the probe
// holds it N samples late. Several when the audio is alike at several places.
std::vector<int> shifts_of(std::span<const std::uint8_t> sector,
                           std::span<const std::uint8_t> probe);

}  // namespace tunecut::cdclip
