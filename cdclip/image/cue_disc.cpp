// The disc of a cue sheet: its tracks laid over its data files, read from them.
#include "cdclip/image/cue_disc.h"

#include <algorithm>
#include <limits>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/disc_addresses.h"
#include "cdclip/disc/failure.h"
#include "cdclip/image/data_file_audio.h"
#include "cdclip/image/data_file_path.h"
#include "cdclip/image/image_file.h"

namespace tunecut::cdclip {
namespace {

// A disc image longer than this (about eight days) is taken for a damaged sheet.
constexpr std::int64_t most_disc_sectors = std::numeric_limits<std::int32_t>::max() / 2;

// The size of a sector in each data file: that of the tracks with an index in it, or of
// the track that runs through it. A data track of no known size, or one the image left
// out, says nothing of it.
std::vector<int> sector_bytes_of_files(const CueSheet& sheet,
                                       const std::vector<CueFileSize>& files) {
  // 0 marks a file that no track has claimed yet.
  std::vector<int> sizes(sheet.files.size(), 0);
  for (const CueTrack& track : sheet.tracks) {
    if (track.sector_bytes == 0 || track.left_out || track.absent_sectors > 0) continue;
    // The start is wrapped in an optional so that both positions fit one list; a track without a
    // pregap skips the first. The two may lie in different files, and each file then gets this
    // track's sector size.
    for (const auto& at : {track.pregap, std::optional<CuePosition>(track.start)}) {
      if (!at) continue;
      const auto f = static_cast<std::size_t>(at->file);
      if (sizes[f] != 0 && sizes[f] != track.sector_bytes)
        fail("the data file " + sheet.files[f].name + " holds sectors of " +
             std::to_string(sizes[f]) + " and of " + std::to_string(track.sector_bytes) +
             " bytes; cdclip reads data files of one sector size");
      // A file that is not raw gives decoded samples only, so there are no data sectors in it to
      // find.
      if (!files[f].holds_raw_sectors && !track.is_audio)
        fail("track " + std::to_string(track.number) + " is a data track in the audio file " +
             sheet.files[f].name);
      sizes[f] = track.sector_bytes;
    }
  }
  // A file without a size of its own takes that of the file before it, or 2352 at the start: {0,
  // 2048, 0} becomes {2352, 2048, 2048}. No size stays 0, which the divisions in lay_out_cue_sheet
  // rely on.
  int running = bytes_per_sector;
  for (int& size : sizes) {
    if (size == 0) size = running;
    running = size;
  }
  return sizes;
}

std::string holds(const CueFileSize& file) {
  return file.name + " holds " + std::to_string(file.bytes) + " bytes";
}

}  // namespace

// Works in image sectors first, with the files end to end, then lets place_on_disc turn them into
// disc addresses, and last cuts each track's span back into pieces of files. `files` must be in
// the order of the sheet's files, because positions name a file by its index.
CueLayout lay_out_cue_sheet(const CueSheet& sheet, const std::vector<CueFileSize>& files) {
  const std::size_t file_count = sheet.files.size();
  if (files.size() != file_count) fail("the cue sheet's data files were not all opened");
  const std::vector<int> sector_size = sector_bytes_of_files(sheet, files);
  // Sectors each file holds, the bytes of a sector left over at its end, the sectors the
  // sheet gives it (more when an index lies past its end), and where it starts among the
  // image's sectors, the files end to end.
  std::vector<std::int64_t> whole(file_count), extent(file_count), start(file_count);
  std::vector<std::uint64_t> left_over(file_count);
  for (std::size_t f = 0; f < file_count; ++f) {
    const auto size = static_cast<std::uint64_t>(sector_size[f]);
    // Tested while still unsigned, before the cast, so a huge byte count cannot turn into a
    // negative number of sectors.
    if (files[f].bytes / size > static_cast<std::uint64_t>(most_disc_sectors))
      fail("the data file " + files[f].name + " is too long for a disc image");
    whole[f] = static_cast<std::int64_t>(files[f].bytes / size);
    left_over[f] = files[f].bytes % size;
    extent[f] = whole[f];
  }
  for (const CueTrack& track : sheet.tracks) {
    if (track.absent_sectors > 0) continue;
    // An index past the end of its file stretches the extent: a file of 1000 whole sectors with an
    // INDEX 01 at 1200 takes 1200 sectors of the image. The tracks keep their places, and the 200
    // sectors that are not there are reported as missing further down.
    for (const auto& at : {track.pregap, std::optional<CuePosition>(track.start)})
      if (at) extent[at->file] = std::max<std::int64_t>(extent[at->file], at->sector);
  }
  std::int64_t image_sectors = 0;
  for (std::size_t f = 0; f < file_count; ++f) {
    start[f] = image_sectors;
    image_sectors += extent[f];
    // Tested after each file, so the sum stays small and the sector counts cast to 32 bits below
    // fit.
    if (image_sectors > most_disc_sectors)
      fail("the cue sheet's disc is too long for a disc image");
  }

  // The tracks as the image holds them, then on the disc.
  auto image_at = [&](const CuePosition& at) { return start[at.file] + at.sector; };
  // Where a track's own sectors begin in the image: its INDEX 00, or its INDEX 01 when it has no
  // pregap in a file.
  auto gap_at = [&](const CueTrack& t) { return image_at(t.pregap ? *t.pregap : t.start); };
  // A track in no file holds none of the image's sectors: the track before it runs on to
  // the next one in a file, and the first track in a file takes the sectors before it.
  std::vector<ImageTrack> image;
  bool first_held = true;
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueTrack& track = sheet.tracks[i];
    if (track.absent_sectors > 0) {
      // Still gets an entry, so that the same i finds a track in the sheet, in `image` and in
      // disc.tracks.
      image.push_back({track.number, false, 0, 0, 0, 0, track.opens_session, track.absent_sectors});
      continue;
    }
    const std::int64_t index01 = image_at(track.start);
    // The last track in a file runs to the end of the image; the others stop where the next track
    // in a file begins its gap.
    std::int64_t next = image_sectors;
    for (std::size_t k = i + 1; k < sheet.tracks.size(); ++k) {
      if (sheet.tracks[k].absent_sectors > 0) continue;
      next = gap_at(sheet.tracks[k]);
      break;
    }
    // With track 1's INDEX 01 at 0, track 2's INDEX 00 at 1000 and its INDEX 01 at 1150, track 1
    // holds 1000 sectors from its index and track 2 holds a pregap of 150. For the first track in
    // a file the pregap is everything before its index, even without an INDEX 00.
    image.push_back({track.number, track.is_audio, track.silent_pregap,
                     first_held ? index01 : index01 - gap_at(track), next - index01,
                     track.silent_postgap, track.opens_session});
    first_held = false;
  }
  const DiscAddresses disc = place_on_disc(image);

  CueLayout layout;
  layout.lead_out_sector = disc.lead_out_sector;
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueTrack& track = sheet.tracks[i];
    CueTrackLayout out;
    out.span = disc.tracks[i];
    out.sector_bytes = track.sector_bytes;
    // The first track has no track before it whose span could end with its pregap; its sectors
    // before INDEX 01 become the hidden track when they are audio.
    if (i > 0 && !opens_later_session(image, i))
      out.held_pregap = static_cast<std::int32_t>(image[i].held_pregap);
    // The track's stretch in image sectors, the end excluded, to be cut at the borders of files.
    const std::int64_t first = disc.image_first[i];
    const std::int64_t last = first + out.span.length_sectors;

    if (track.absent_sectors > 0) {  // read from no file
      layout.tracks.push_back(std::move(out));
      continue;
    }
    const std::string number = std::to_string(track.number);
    std::int64_t held = 0;  // sectors of the track that the files hold, from its start
    bool whole_so_far = true;
    for (std::size_t f = 0; f < file_count; ++f) {
      // The part of the track inside this file, counted from the file's start. With files of 1000
      // and 500 sectors, a track of 300 from image sector 900 gives 900 to 1000 in the first file
      // and 0 to 200 in the second.
      const std::int64_t from = std::max(first, start[f]) - start[f];
      const std::int64_t to = std::min(last, start[f] + extent[f]) - start[f];
      if (to <= from) continue;
      CuePiece piece{static_cast<int>(f), from, static_cast<std::int32_t>(to - from),
                     to == extent[f]};
      out.pieces.push_back(piece);
      // Later pieces are still recorded, but only the first gap in the files gives the reason.
      if (!whole_so_far) continue;
      // The piece runs into sectors the file does not have. For 1000 whole sectors, a piece from
      // 900 to 1200 still holds 100, so the image ends inside the track; a piece from 1000 to 1200
      // holds none, so it ends before the track, unless an earlier file held some of it.
      if (to > whole[f]) {
        held += std::max<std::int64_t>(0, whole[f] - from);
        out.missing = held == 0
                          ? "the image ends before track " + number + " (" + holds(files[f]) + ")"
                          : "the image ends inside track " + number + " (" + holds(files[f]) + ")";
        whole_so_far = false;
      } else if (piece.reaches_file_end && left_over[f] != 0) {
        // All the whole sectors are there, but a cut sector follows them: a file of 23620 bytes is
        // 10 sectors of 2352 and 100 bytes over. Only a piece that touches the file's end is
        // concerned.
        out.missing = "the image ends inside track " + number + " (" + files[f].name + " ends " +
                      std::to_string(left_over[f]) + " bytes into a sector)";
        whole_so_far = false;
      } else {
        held += to - from;
      }
    }
    // A track of no length gets no piece, so the loop above cannot notice that its file ended at
    // or before its start.
    if (whole_so_far && out.span.length_sectors == 0 &&
        track.start.sector >= whole[track.start.file])
      out.missing =
          "the image ends before track " + number + " (" + holds(files[track.start.file]) + ")";
    layout.tracks.push_back(std::move(out));
  }

  // Hidden track one: the audio of the image's sectors before track 1's INDEX 01.
  const std::int64_t hidden = sheet.tracks.front().is_audio ? image.front().held_pregap : 0;
  if (hidden > 0) {
    CueTrackLayout& out = layout.hidden;
    // Number 0, placed to end right where track 1 begins: 300 hidden sectors before a track 1 at
    // sector 300 start at sector 0.
    out.span = {0, disc.tracks.front().first_sector - static_cast<std::int32_t>(hidden),
                static_cast<std::int32_t>(hidden), true};
    out.sector_bytes = sheet.tracks.front().sector_bytes;
    for (std::size_t f = 0; f < file_count; ++f) {
      // The hidden audio starts at the image's first sector, so each of its pieces starts at
      // sector 0 of a file. With files of 200 and 500 sectors, 300 hidden sectors make pieces of
      // 200 and 100; a file that starts at or after the end gives none.
      const std::int64_t to = std::min(hidden, start[f] + extent[f]) - start[f];
      if (to <= 0) continue;
      out.pieces.push_back(
          {static_cast<int>(f), 0, static_cast<std::int32_t>(to), to == extent[f]});
      if (to > whole[f] && out.missing.empty())
        out.missing = "the image ends before track 1's INDEX 01 (" + holds(files[f]) + ")";
    }
  }
  return layout;
}

namespace {

class CueDisc final : public Disc {
 public:
  // Only the tracks and the hidden track are moved out of `layout`; the lead-out is a plain number
  // and can still be read after them. `audio` must be in the order of the sheet's files, as pieces
  // index into it.
  CueDisc(std::vector<std::unique_ptr<DataFileAudio>> audio, CueLayout&& layout,
          DiscMetadata metadata)
      : audio_(std::move(audio)),
        layout_(std::move(layout.tracks)),
        hidden_(std::move(layout.hidden)),
        lead_out_(layout.lead_out_sector),
        metadata_(std::move(metadata)) {}

  // Needs at least one track, as lay_out_cue_sheet does.
  int first_track() const override { return layout_.front().span.number; }
  int last_track() const override { return layout_.back().span.number; }
  bool has_track(int number) const override { return find(number) != nullptr; }
  bool is_image() const override { return true; }
  std::int32_t lead_out_sector() const override { return lead_out_; }
  // Files have no speed to set, so any speed is accepted and ignored.
  bool set_speed(int) override { return true; }
  std::int32_t hidden_track_sectors() const override { return hidden_.span.length_sectors; }
  DiscMetadata metadata() const override { return metadata_; }
  std::int32_t held_pregap_sectors(int number) const override {
    const CueTrackLayout* layout = find(number);
    return layout ? layout->held_pregap : 0;
  }

  TrackSpan track(int number) const override {
    const CueTrackLayout* layout = find(number);
    // A number not on the disc gives a span of no sectors, not a failure.
    if (!layout) return TrackSpan{number, 0, 0, false};
    return layout->span;
  }

  // Reasons found from file sizes come first. Then the files that a piece reads to the end are
  // asked for damage of their own, such as a WAVE file with less data than it declares; damage at
  // the end of a file does not touch a track that stops earlier in it.
  std::string missing_part(const TrackSpan& span) const override {
    const CueTrackLayout* layout = copied(span.number);
    if (!layout) return "track " + std::to_string(span.number) + " is not on the disc";
    if (!layout->missing.empty()) return layout->missing;
    for (const CuePiece& piece : layout->pieces) {
      if (!piece.reaches_file_end) continue;
      const std::string damage = audio_[static_cast<std::size_t>(piece.file)]->damaged_end();
      if (!damage.empty())
        return "the image ends inside track " + std::to_string(span.number) + " (" + damage + ")";
    }
    return {};
  }

  SectorsRead read(const TrackSpan& span, std::int32_t sector, std::int32_t count,
                   std::span<std::uint8_t> out) override {
    const CueTrackLayout* layout = copied(span.number);
    // Never more than the whole sectors that fit in `out`.
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(out.size() / bytes_per_sector));
    // Only tracks of 2352-byte sectors can be copied; the offsets below count in that size.
    if (!layout || layout->sector_bytes != bytes_per_sector)
      return {0, ReadFault::unreadable, "no audio track"};
    std::int64_t at = sector - layout->span.first_sector;  // sectors into the track
    if (at < 0) return {0, ReadFault::unreadable, "a sector before the track"};
    std::int32_t done = 0;
    for (const CuePiece& piece : layout->pieces) {
      if (done == count) break;
      // Skips the pieces before the wanted sector. With pieces of 1000 and 200 sectors, sector
      // 1050 of the track passes the first and is sector 50 of the second.
      if (at >= piece.sectors) {
        at -= piece.sectors;
        continue;
      }
      DataFileAudio& file = *audio_[static_cast<std::size_t>(piece.file)];
      const std::int64_t in_file = piece.first_sector + at;
      const auto held = static_cast<std::int64_t>(file.bytes() / bytes_per_sector);
      const std::int64_t wanted = std::min<std::int64_t>(count - done, piece.sectors - at);
      // What the file really has of the wanted sectors, since a piece may run past its end: with
      // 1000 sectors held, 10 wanted from 995 leave 5, and a start past the end leaves 0.
      const std::int64_t readable = std::clamp<std::int64_t>(held - in_file, 0, wanted);
      try {
        if (readable > 0)
          file.read(sector_bytes(in_file), out.subspan(sector_bytes(done), sector_bytes(readable)));
      } catch (const CdclipFailure& failure) {
        // A failure becomes a fault in the result, so `done` still counts the sectors of the
        // pieces before; none of this piece are counted.
        return {done, ReadFault::unreadable, failure.reason};
      }
      done += static_cast<std::int32_t>(readable);
      // The sectors that exist are delivered and counted before the fault is reported.
      if (readable < wanted)
        return {done, ReadFault::unreadable,
                "the image ends inside track " + std::to_string(span.number)};
      // Every piece after the first one read is read from its beginning.
      at = 0;
    }
    // May be fewer than `count` without a fault, when the pieces run out.
    return {done, ReadFault::none, {}};
  }

 private:
  // The pointer stays valid for the life of the disc, as layout_ does not change after
  // construction.
  const CueTrackLayout* find(int number) const {
    for (const CueTrackLayout& layout : layout_)
      if (layout.span.number == number) return &layout;
    return nullptr;
  }

  // The layout of a copy of track `number`: a track of the disc, or 0 for hidden track one.
  const CueTrackLayout* copied(int number) const {
    // Only read() and missing_part() come through here; track() and has_track() use find(), so the
    // hidden track does not show up among the disc's tracks.
    if (number == 0) return hidden_.span.length_sectors > 0 ? &hidden_ : nullptr;
    return find(number);
  }

  std::vector<std::unique_ptr<DataFileAudio>> audio_;
  std::vector<CueTrackLayout> layout_;
  CueTrackLayout hidden_;
  std::int32_t lead_out_;
  DiscMetadata metadata_;
};

}  // namespace

std::unique_ptr<Disc> open_cue_disc(const std::string& path) {
  const CueSheet sheet = read_cue_sheet(read_image_text(path, "the cue sheet"), path);
  std::vector<std::unique_ptr<DataFileAudio>> audio;
  std::vector<CueFileSize> sizes;
  for (const CueFile& file : sheet.files) {
    const std::string data = find_data_file(path, file.name);
    // Both lists grow in step with sheet.files: entry n of each belongs to file n, which is how
    // positions and pieces refer to it.
    audio.push_back(open_data_file_audio(open_image_file(data, "the data file"), file.type));
    sizes.push_back({data, audio.back()->bytes(), audio.back()->is_raw()});
  }
  // Laid out before the disc is built, so a sheet that cannot be laid out fails here and its files
  // are closed again.
  auto layout = lay_out_cue_sheet(sheet, sizes);
  return std::make_unique<CueDisc>(std::move(audio), std::move(layout), sheet.metadata);
}

}  // namespace tunecut::cdclip
