// A TOC file's disc: its tracks laid out one after the other as cdrdao lays them out, from
// disc address 0, each as long as its sources together (rounded up to whole sectors),
// index 1 where its START or PREGAP puts it. A track is copied from its index 1 to the
// next track's index 1, the part of the next track's pregap that the image holds included
// and its silence not; the audio before track 1's index 1 is hidden track one, track 0. On a disc
// whose last tracks are data tracks the first of them is in a second session, and the
// audio ends a session gap before it (disc/disc_addresses.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdclip/disc/disc.h"
#include "cdclip/formats/toc_file.h"

namespace tunecut::cdclip {

// What the layout knows of the file that one source of a track reads.
struct TocSourceFile {
  int file = -1;            // the opened file it reads (audio files only); -1: none
  std::string name;         // the file's path, for reasons
  std::uint64_t bytes = 0;  // the audio it holds, or a data file's bytes after its #offset
  bool opened = false;      // false: not opened (a data file whose length the TOC gives)
  std::string damage;       // why the file holds less than its header says; empty: nothing
};

// A stretch of a track's copy: bytes of an opened file's audio, or zeros.
struct TocPiece {
  int file = -1;  // -1: zero samples (SILENCE)
  std::uint64_t at = 0;
  std::uint64_t bytes = 0;
};

struct TocTrackLayout {
  TrackSpan span;
  std::vector<TocPiece> pieces;  // the span's bytes in order (audio tracks)
  std::int32_t held_pregap = 0;  // sectors of its pregap at the end of the track before's span
  // Why the image does not hold the whole track; empty when it does.
  std::string missing;
};

struct TocLayout {
  std::vector<TocTrackLayout> tracks;
  std::int32_t lead_out_sector = 0;  // where the last track's data ends
  // Hidden track one: track 1's pregap (before its START) when its files hold all of it,
  // as a track numbered 0 from disc address 0; no sectors when there is none.
  TocTrackLayout hidden;
};

// The disc of `toc` over the files its sources read: `files[t][s]` for the s-th source of
// the t-th track (anything for a SILENCE or ZERO). A CdclipFailure when the TOC file
// cannot be laid out (a START past its track's end, a disc too long).
TocLayout lay_out_toc(const TocFile& toc, const std::vector<std::vector<TocSourceFile>>& files,
                      const std::string& name);

// Opens the TOC file `path` and every audio file it names (relative names from the TOC
// file's folder), and each data track's file whose length it does not give; a
// CdclipFailure with the reason when one cannot be opened or read.
std::unique_ptr<Disc> open_toc_disc(const std::string& path);

}  // namespace tunecut::cdclip
