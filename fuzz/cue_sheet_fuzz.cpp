// Fuzzes the cue sheet reader and the layout of its tracks over data files. Input: a cue
// sheet's text; each data file is given a size made from its name. Invariants: a refusal
// is one line; an accepted sheet has tracks of rising numbers from 1 to 99 whose index
// points lie in its files, laid in order on the disc without overlapping, each track's
// pieces as long as the track (none for a data track in no file), and a track the files
// hold whole lies wholly inside them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/disc/failure.h"
#include "cdclip/formats/cue_sheet.h"
#include "cdclip/image/cue_disc.h"

namespace {

using namespace tunecut::cdclip;

void check_reason(const std::string& reason) {
  if (reason.empty() || reason.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CueSheet sheet;
  try {
    sheet = read_cue_sheet(text, "x.cue");
  } catch (const CdclipFailure& f) {
    check_reason(f.reason);
    return 0;
  }
  if (sheet.tracks.empty() || sheet.files.empty()) std::abort();
  int last_number = 0;
  for (const CueTrack& t : sheet.tracks) {
    if (t.number <= last_number || t.number > 99 || t.sector_bytes < 0) std::abort();
    if (t.sector_bytes == 0 && t.is_audio) std::abort();
    last_number = t.number;
    if (t.start.file < 0 || t.start.file >= static_cast<int>(sheet.files.size())) std::abort();
    if (t.pregap && !(*t.pregap <= t.start)) std::abort();
  }

  std::vector<CueFileSize> sizes;
  for (const CueFile& file : sheet.files) {
    std::uint64_t bytes = 0;
    for (char c : file.name) bytes = bytes * 131 + static_cast<unsigned char>(c);
    sizes.push_back({file.name, bytes % 5000000, file.name.size() % 2 == 0});
  }
  std::vector<CueTrackLayout> layout;
  try {
    layout = lay_out_cue_sheet(sheet, sizes).tracks;
  } catch (const CdclipFailure& f) {
    check_reason(f.reason);
    return 0;
  }
  if (layout.size() != sheet.tracks.size()) std::abort();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const CueTrackLayout& track = layout[i];
    if (track.span.length_sectors < 0 || track.span.number != sheet.tracks[i].number) std::abort();
    if (i + 1 < layout.size() &&
        layout[i + 1].span.first_sector < track.span.first_sector + track.span.length_sectors)
      std::abort();
    if (sheet.tracks[i].absent_sectors > 0) {  // a data track in no file: read from none
      if (!track.pieces.empty() || track.span.is_audio) std::abort();
      continue;
    }
    std::int64_t sectors = 0;
    for (const CuePiece& piece : track.pieces) {
      if (piece.sectors <= 0 || piece.first_sector < 0) std::abort();
      sectors += piece.sectors;
      const auto f = static_cast<std::size_t>(piece.file);
      if (track.sector_bytes == 0) continue;
      const auto whole = static_cast<std::int64_t>(sizes[f].bytes /
                                                   static_cast<std::uint64_t>(track.sector_bytes));
      if (track.missing.empty() && track.sector_bytes == sheet.tracks[i].sector_bytes &&
          piece.first_sector + piece.sectors > whole)
        std::abort();
    }
    if (sectors != track.span.length_sectors) std::abort();
    if (!track.missing.empty()) check_reason(track.missing);
  }
  return 0;
}
