// The disc of a TOC file: its tracks laid out from their sources, read from its files.
#include "cdclip/image/toc_disc.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <tuple>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/disc_addresses.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/toc_metadata.h"
#include "cdclip/image/data_file_audio.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;

// A disc image longer than this (about eight days) is taken for a damaged TOC file.
constexpr std::uint64_t most_disc_sectors = std::numeric_limits<std::int32_t>::max() / 2;

// The most bytes a track of a disc image can hold: the longest disc of the largest sectors.
constexpr std::uint64_t most_track_bytes = most_disc_sectors * 2448;

std::uint64_t whole_sectors(std::uint64_t bytes, int block) {
  return (bytes + static_cast<std::uint64_t>(block) - 1) / static_cast<std::uint64_t>(block);
}

// A stretch of a track's data as the layout sees it: a piece to copy, or bytes that are no
// audio the image holds (`missing` says why).
struct Stretch {
  TocPiece piece;
  std::string missing;
};

// The data of one track, its sources one after the other.
struct TrackData {
  std::vector<Stretch> stretches;
  std::uint64_t bytes = 0;
  std::uint64_t sectors = 0;
  std::uint64_t pregap_sectors = 0;
  // Bytes of its pregap, from its start, that its files hold (up to its first silence).
  std::uint64_t held_pregap_bytes = 0;
};

std::string holds(const TocSourceFile& file) {
  return file.name + " holds " + std::to_string(file.bytes) + " bytes";
}

TrackData track_data(const TocTrack& track, const std::vector<TocSourceFile>& files, int number,
                     const std::string& name) {
  TrackData data;
  const std::string n = std::to_string(number);
  std::vector<std::uint64_t> ends;  // where each source ends in the track's data
  for (std::size_t s = 0; s < track.sources.size(); ++s) {
    const TocSource& source = track.sources[s];
    Stretch stretch;
    switch (source.kind) {
      case TocSourceKind::silence:
      case TocSourceKind::zero:
        stretch.piece.bytes = source.length_bytes.value_or(0);
        break;
      case TocSourceKind::data_file: {
        const TocSourceFile& file = files.at(s);
        if (!source.length_bytes && !file.opened)
          fail("the TOC file " + name + " gives no length for the data file " + file.name);
        stretch.piece.bytes = source.length_bytes.value_or(file.bytes);
        stretch.missing = "track " + n + " is a data track";
        break;
      }
      case TocSourceKind::audio_file: {
        const TocSourceFile& file = files.at(s);
        stretch.piece.file = file.file;
        stretch.piece.at = source.start_bytes;
        const std::uint64_t held = file.bytes;
        const std::uint64_t start = source.start_bytes;
        const std::uint64_t length = source.length_bytes.value_or(held > start ? held - start : 0);
        stretch.piece.bytes = length;
        const std::string where = start >= held ? "before" : "inside";
        if (start + length > held || (length == 0 && !source.length_bytes))
          stretch.missing = "the image ends " + where + " track " + n + " (" + holds(file) + ")";
        else if (start + length == held && !file.damage.empty())
          stretch.missing = "the image ends inside track " + n + " (" + file.damage + ")";
        break;
      }
    }
    // Checked one part at a time, so that no sum of them can wrap.
    if (stretch.piece.bytes > most_track_bytes ||
        data.bytes + stretch.piece.bytes > most_track_bytes)
      fail("the TOC file " + name + ", line " + std::to_string(source.line) + ": track " + n +
           " is too long for a CD image");
    data.bytes += stretch.piece.bytes;
    ends.push_back(data.bytes);
    data.stretches.push_back(std::move(stretch));
  }
  data.sectors = whole_sectors(data.bytes, track.block_bytes);
  std::uint64_t pregap_bytes = 0;
  if (track.pregap_bytes)
    pregap_bytes = *track.pregap_bytes;
  else if (track.pregap_sources && *track.pregap_sources > 0)
    pregap_bytes = ends[*track.pregap_sources - 1];
  data.pregap_sectors = whole_sectors(pregap_bytes, track.block_bytes);
  if (data.pregap_sectors > data.sectors)
    fail("the TOC file " + name + ", line " + std::to_string(track.line) + ": the START of track " +
         n + " lies past its end");
  if (!track.indexes.empty() &&
      data.pregap_sectors + static_cast<std::uint64_t>(track.indexes.back()) >= data.sectors)
    fail("the TOC file " + name + ", line " + std::to_string(track.line) + ": an INDEX of track " +
         n + " lies past its end");
  // The partial sector at the end: no audio of the image (cdrdao writes zeros there).
  if (const std::uint64_t over = data.bytes % static_cast<std::uint64_t>(track.block_bytes)) {
    Stretch pad;
    pad.piece.bytes = static_cast<std::uint64_t>(track.block_bytes) - over;
    pad.missing = "the image ends inside track " + n + " (its data ends " + std::to_string(over) +
                  " bytes into a sector)";
    data.stretches.push_back(std::move(pad));
  }
  const std::uint64_t pregap_end =
      data.pregap_sectors * static_cast<std::uint64_t>(track.block_bytes);
  for (const Stretch& stretch : data.stretches) {
    if (data.held_pregap_bytes >= pregap_end) break;
    if (stretch.piece.file < 0 || !stretch.missing.empty()) break;
    data.held_pregap_bytes += std::min(stretch.piece.bytes, pregap_end - data.held_pregap_bytes);
  }
  return data;
}

// Appends the stretches of `data` from byte `from` to byte `to` of the track's data.
void take(const TrackData& data, std::uint64_t from, std::uint64_t to, TocTrackLayout& out) {
  std::uint64_t at = 0;
  for (const Stretch& stretch : data.stretches) {
    const std::uint64_t end = at + stretch.piece.bytes;
    const std::uint64_t first = std::max(at, from), last = std::min(end, to);
    // A part that holds nothing (it starts at or past its file's end) is missing too.
    if (stretch.piece.bytes == 0 && at >= from && at <= to && !stretch.missing.empty() &&
        out.missing.empty())
      out.missing = stretch.missing;
    if (first < last) {
      if (!stretch.missing.empty() && out.missing.empty()) out.missing = stretch.missing;
      TocPiece piece = stretch.piece;
      if (piece.file >= 0) piece.at += first - at;
      piece.bytes = last - first;
      out.pieces.push_back(piece);
    }
    at = end;
  }
}

}  // namespace

TocLayout lay_out_toc(const TocFile& toc, const std::vector<std::vector<TocSourceFile>>& files,
                      const std::string& name) {
  const std::size_t count = toc.tracks.size();
  if (files.size() != count) fail("the TOC file's data files were not all opened");
  std::vector<TrackData> data;
  std::vector<std::int64_t> begin(count + 1), start(count);  // data begins, index 1
  std::uint64_t disc = 0;
  for (std::size_t t = 0; t < count; ++t) {
    data.push_back(track_data(toc.tracks[t], files[t], static_cast<int>(t + 1), name));
    begin[t] = static_cast<std::int64_t>(disc);
    start[t] = begin[t] + static_cast<std::int64_t>(data[t].pregap_sectors);
    disc += data[t].sectors;
    if (disc > most_disc_sectors)
      fail("the TOC file " + name + " gives a disc too long for a CD image");
  }
  begin[count] = static_cast<std::int64_t>(disc);

  // The last audio track, and the data tracks after it: a second session, as on an enhanced
  // CD (a disc of one session has its data track first). cdrdao read-toc counts the gap
  // between the sessions into the last audio track.
  std::optional<std::int64_t> session_end;
  std::size_t last_audio = count;
  for (std::size_t t = count; t-- > 0;)
    if (toc.tracks[t].is_audio) {
      last_audio = t;
      break;
    }
  if (last_audio + 1 < count) {
    const std::int64_t end = start[last_audio + 1] - session_gap_sectors;
    if (end > start[last_audio] && end <= begin[last_audio + 1]) session_end = end;
  }

  TocLayout layout;
  std::vector<std::int32_t> held_pregaps(count, 0);
  for (std::size_t t = 0; t < count; ++t) {
    const TocTrack& track = toc.tracks[t];
    TocTrackLayout out;
    out.span.number = static_cast<int>(t + 1);
    out.span.is_audio = track.is_audio;
    out.span.first_sector = static_cast<std::int32_t>(start[t]);
    std::int64_t end = begin[t + 1];
    std::int64_t next_held_pregap = 0;
    if (track.is_audio && t + 1 < count && toc.tracks[t + 1].is_audio)
      next_held_pregap =
          static_cast<std::int64_t>(data[t + 1].held_pregap_bytes / bytes_per_sector);
    end += next_held_pregap;
    if (t == last_audio && session_end) end = *session_end;
    if (t + 1 < count && end > begin[t + 1])
      held_pregaps[t + 1] = static_cast<std::int32_t>(end - begin[t + 1]);
    out.span.length_sectors = static_cast<std::int32_t>(end - start[t]);
    if (track.is_audio) {
      const std::uint64_t span_bytes = sector_bytes(out.span.length_sectors);
      const std::uint64_t from = data[t].pregap_sectors * bytes_per_sector;
      const std::uint64_t own =
          std::min(span_bytes, sector_bytes(static_cast<std::int64_t>(data[t].sectors)) - from);
      take(data[t], from, from + own, out);
      if (own < span_bytes) take(data[t + 1], 0, span_bytes - own, out);
      if (!track.sub_channel.empty())
        out.missing = "track " + std::to_string(t + 1) +
                      " holds sub-channel data with its audio, which cdclip does not read";
    }
    layout.tracks.push_back(std::move(out));
  }
  for (std::size_t t = 0; t < count; ++t) layout.tracks[t].held_pregap = held_pregaps[t];
  layout.lead_out_sector = static_cast<std::int32_t>(begin[count]);

  // Hidden track one: the audio of track 1's pregap, when its files hold all of it.
  const std::uint64_t pregap_bytes =
      count > 0 ? sector_bytes(static_cast<std::int64_t>(data[0].pregap_sectors)) : 0;
  if (count > 0 && toc.tracks[0].is_audio && pregap_bytes > 0 &&
      data[0].held_pregap_bytes == pregap_bytes) {
    TocTrackLayout& out = layout.hidden;
    out.span = {0, 0, static_cast<std::int32_t>(data[0].pregap_sectors), true};
    take(data[0], 0, pregap_bytes, out);
  }
  return layout;
}

namespace {

class TocDisc final : public Disc {
 public:
  TocDisc(std::vector<std::unique_ptr<DataFileAudio>> audio, TocLayout layout,
          DiscMetadata metadata)
      : audio_(std::move(audio)), layout_(std::move(layout)), metadata_(std::move(metadata)) {}

  int first_track() const override { return 1; }
  int last_track() const override { return static_cast<int>(layout_.tracks.size()); }
  bool is_image() const override { return true; }
  bool set_speed(int) override { return true; }
  std::int32_t lead_out_sector() const override { return layout_.lead_out_sector; }
  std::int32_t hidden_track_sectors() const override { return layout_.hidden.span.length_sectors; }
  DiscMetadata metadata() const override { return metadata_; }
  std::int32_t held_pregap_sectors(int number) const override {
    const TocTrackLayout* layout = find(number);
    return layout ? layout->held_pregap : 0;
  }

  TrackSpan track(int number) const override {
    const TocTrackLayout* layout = find(number);
    return layout ? layout->span : TrackSpan{number, 0, 0, false};
  }

  std::string missing_part(const TrackSpan& span) const override {
    const TocTrackLayout* layout = copied(span.number);
    if (!layout) return "track " + std::to_string(span.number) + " is not on the disc";
    return layout->missing;
  }

  SectorsRead read(const TrackSpan& span, std::int32_t sector, std::int32_t count,
                   std::span<std::uint8_t> out) override {
    const TocTrackLayout* layout = copied(span.number);
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(out.size() / bytes_per_sector));
    if (!layout || !layout->span.is_audio) return {0, ReadFault::unreadable, "no audio track"};
    const std::int64_t into = static_cast<std::int64_t>(sector) - layout->span.first_sector;
    if (into < 0 || into + count > layout->span.length_sectors)
      return {0, ReadFault::unreadable, "a sector outside the track"};
    if (!layout->missing.empty()) return {0, ReadFault::unreadable, layout->missing};
    std::uint64_t from = sector_bytes(into);
    const std::uint64_t to = from + sector_bytes(count);
    std::uint64_t at = 0;  // where the piece begins in the span
    for (const TocPiece& piece : layout->pieces) {
      const std::uint64_t end = at + piece.bytes;
      if (end > from && at < to) {
        const std::uint64_t first = std::max(at, from), last = std::min(end, to);
        const auto part = out.subspan(first - sector_bytes(into), last - first);
        try {
          if (piece.file < 0)
            std::fill(part.begin(), part.end(), std::uint8_t{0});
          else
            audio_[static_cast<std::size_t>(piece.file)]->read(piece.at + (first - at), part);
        } catch (const CdclipFailure& failure) {
          return {static_cast<std::int32_t>((first - sector_bytes(into)) / bytes_per_sector),
                  ReadFault::unreadable, failure.reason};
        }
        from = last;
      }
      at = end;
    }
    if (from < to)  // the pieces end before the span: nothing places these sectors
      return {static_cast<std::int32_t>((from - sector_bytes(into)) / bytes_per_sector),
              ReadFault::unreadable, "the image ends inside track " + std::to_string(span.number)};
    return {count, ReadFault::none, {}};
  }

 private:
  const TocTrackLayout* find(int number) const {
    if (number < 1 || number > last_track()) return nullptr;
    return &layout_.tracks[static_cast<std::size_t>(number - 1)];
  }
  // The layout of a copy of track `number`: a track of the disc, or 0 for hidden track one.
  const TocTrackLayout* copied(int number) const {
    if (number == 0) return layout_.hidden.span.length_sectors > 0 ? &layout_.hidden : nullptr;
    return find(number);
  }

  std::vector<std::unique_ptr<DataFileAudio>> audio_;
  TocLayout layout_;
  DiscMetadata metadata_;
};

}  // namespace

std::unique_ptr<Disc> open_toc_disc(const std::string& path) {
  const TocFile toc = read_toc_file(read_image_text(path, "the TOC file"), path);
  const fs::path folder = fs::path(path).parent_path();
  std::vector<std::unique_ptr<DataFileAudio>> audio;
  std::map<std::tuple<std::string, bool, std::uint64_t>, int> opened;
  // What the TOC file's source names: its data file, opened once for each way it is read.
  auto open_source = [&](const TocSource& source, TocSourceFile& file) {
    if (source.kind != TocSourceKind::audio_file && source.kind != TocSourceKind::data_file) return;
    if (source.file == "-")
      fail("the TOC file " + path + " reads standard input (\"-\"), which cdclip does not");
    const fs::path data =
        fs::path(source.file).is_absolute() ? fs::path(source.file) : folder / source.file;
    file.name = data.string();
    // A data track is never copied: its file is needed only for a length not given.
    if (source.kind == TocSourceKind::data_file && source.length_bytes) return;
    std::error_code ec;
    if (!fs::exists(data, ec))
      fail("the TOC file " + path + " names the data file " + file.name +
           ", which cannot be found");
    if (source.kind == TocSourceKind::data_file) {
      const std::uint64_t size = open_image_file(file.name, "the data file")->size();
      file.bytes = size > source.offset_bytes ? size - source.offset_bytes : 0;
      file.opened = true;
      return;
    }
    const auto key = std::make_tuple(file.name, source.swap, source.offset_bytes);
    auto found = opened.find(key);
    if (found == opened.end()) {
      audio.push_back(open_toc_audio_file(open_image_file(file.name, "the data file"), source.swap,
                                          source.offset_bytes));
      found = opened.emplace(key, static_cast<int>(audio.size() - 1)).first;
    }
    DataFileAudio& opened_audio = *audio[static_cast<std::size_t>(found->second)];
    file.file = found->second;
    file.bytes = opened_audio.bytes();
    file.damage = opened_audio.damaged_end();
    file.opened = true;
  };
  std::vector<std::vector<TocSourceFile>> files;
  for (const TocTrack& track : toc.tracks) {
    std::vector<TocSourceFile> of_track;
    for (const TocSource& source : track.sources) {
      TocSourceFile file;
      open_source(source, file);
      of_track.push_back(std::move(file));
    }
    files.push_back(std::move(of_track));
  }
  TocLayout layout = lay_out_toc(toc, files, path);
  return std::make_unique<TocDisc>(std::move(audio), std::move(layout), toc_metadata(toc));
}

}  // namespace tunecut::cdclip
