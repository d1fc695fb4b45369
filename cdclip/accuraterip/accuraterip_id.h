// The disc's name in the AccurateRip database, made from its table of contents: the
// number of audio tracks, two sums of the track starts and the lead-out, and the CDDB disc
// id; and the database file that holds what others read from that disc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

// Sector addresses counted from the start of the first track's audio (0), as libcdio's
// LSN; the 150 sectors of the lead-in come before 0.
struct TocEntry {
  int number = 0;
  std::int32_t start_sector = 0;
  bool is_audio = true;
};

struct DiscToc {
  std::vector<TocEntry> tracks;      // every track of the disc, data tracks included, in order
  std::int32_t lead_out_sector = 0;  // where the disc's last session ends
};

// The table of contents of `disc`.
DiscToc disc_toc(const Disc& disc);

struct AccurateRipId {
  int audio_tracks = 0;
  std::uint32_t id1 = 0;   // the audio tracks' starts plus the lead-out
  std::uint32_t id2 = 0;   // each start (at least 1) times its audio track number, plus the
                           // lead-out times the audio track count plus one
  std::uint32_t cddb = 0;  // the CDDB disc id, over every track
  bool operator==(const AccurateRipId&) const = default;
};

// An enhanced CD (its data track after the audio, in a session of its own) counts its
// audio tracks against the disc's true lead-out, after the data track; a disc with its
// data track first leaves it out of the sums but numbers the audio tracks from 1. The
// CDDB id counts every track.
AccurateRipId accuraterip_id(const DiscToc& toc);
std::uint32_t cddb_id(const DiscToc& toc);

// 'dBAR-004-0002189a-00087f33-1f02e004.bin'
std::string database_file_name(const AccurateRipId& id);

// `base`, then the last three hex digits of id1 from the last one, then the file name:
// 'http://host/path/a/9/8/dBAR-004-0002189a-00087f33-1f02e004.bin'.
std::string database_url(std::string_view base, const AccurateRipId& id);

}  // namespace tunecut::cdclip
