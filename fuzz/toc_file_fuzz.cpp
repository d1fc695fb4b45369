// Fuzzes the TOC file reader and the layout of its tracks over data files. Input: a TOC
// file's text; each audio file is given a size made from its name. Invariants: a refusal
// is one line; an accepted file has 1 to 99 tracks laid one after another on the disc,
// each starting where the one before it does or later and ending by the lead-out; an
// audio track that the files hold whole has pieces exactly as long as its span, each
// inside its file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/toc_file.h"
#include "cdclip/image/toc_disc.h"

namespace {

using namespace tunecut::cdclip;

void check_reason(const std::string& reason) {
  if (reason.empty() || reason.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TocFile toc;
  try {
    toc = read_toc_file(text, "x.toc");
  } catch (const CdclipFailure& f) {
    check_reason(f.reason);
    return 0;
  }
  if (toc.tracks.empty() || toc.tracks.size() > 99) std::abort();

  std::vector<std::uint64_t> file_bytes;
  std::vector<std::vector<TocSourceFile>> files;
  for (const TocTrack& track : toc.tracks) {
    if (track.sources.empty() || track.block_bytes <= 0) std::abort();
    auto& of_track = files.emplace_back();
    for (const TocSource& source : track.sources) {
      TocSourceFile& file = of_track.emplace_back();
      if (source.kind != TocSourceKind::audio_file && source.kind != TocSourceKind::data_file)
        continue;
      std::uint64_t bytes = 0;
      for (char c : source.file) bytes = bytes * 131 + static_cast<unsigned char>(c);
      file.name = source.file;
      file.bytes = bytes % 5000000;
      file.opened = source.file.size() % 3 != 0;
      if (source.kind == TocSourceKind::audio_file) {
        file.opened = true;
        file.file = static_cast<int>(file_bytes.size());
        file_bytes.push_back(file.bytes);
      }
    }
  }
  TocLayout layout;
  try {
    layout = lay_out_toc(toc, files, "x.toc");
  } catch (const CdclipFailure& f) {
    check_reason(f.reason);
    return 0;
  }
  if (layout.tracks.size() != toc.tracks.size()) std::abort();
  std::int64_t last_start = 0;
  for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
    const TocTrackLayout& track = layout.tracks[i];
    const TrackSpan& span = track.span;
    if (span.number != static_cast<int>(i + 1) || span.length_sectors < 0) std::abort();
    if (span.first_sector < last_start ||
        std::int64_t{span.first_sector} + span.length_sectors > layout.lead_out_sector)
      std::abort();
    last_start = span.first_sector;
    if (!track.missing.empty()) check_reason(track.missing);
    if (!span.is_audio || !track.missing.empty()) continue;
    std::uint64_t bytes = 0;
    for (const TocPiece& piece : track.pieces) {
      bytes += piece.bytes;
      if (piece.file >= 0 &&
          (static_cast<std::size_t>(piece.file) >= file_bytes.size() ||
           piece.at + piece.bytes > file_bytes[static_cast<std::size_t>(piece.file)]))
        std::abort();
    }
    if (bytes != sector_bytes(span.length_sectors)) std::abort();
  }
  return 0;
}
