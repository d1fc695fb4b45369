// Builds the database's files for the tests.
#include "testing/cdclip/database_file.h"

#include "cdclip/copy/rip_track.h"
#include "testing/cdclip/fake_disc.h"

namespace tunecut::cdclip {
namespace {

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put_32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xff);
}

// The disc of the layout, as the fake disc plays it: tracks from sector 0, data tracks
// marked.
FakeDisc generated_disc(const DiscImageLayout& layout) {
  // Only the lengths and the data tracks of the layout count here; its track numbers, pregaps and
  // file format play no part.
  FakeDisc disc(layout.track_sectors);
  for (const int track : layout.data_tracks) disc.make_data_track(track);
  return disc;
}

}  // namespace

DiscToc generated_disc_toc(const DiscImageLayout& layout) {
  DiscToc toc = disc_toc(generated_disc(layout));
  // Data tracks after the last audio track are an enhanced CD's second session, which
  // begins 11400 sectors after the audio ends.
  std::size_t audio_end = toc.tracks.size();
  while (audio_end > 0 && !toc.tracks[audio_end - 1].is_audio) --audio_end;
  // Audio, audio, data stops at audio_end 2 and moves the third track. A disc that ends in audio,
  // such as a mixed-mode one, stops at the full size, and one without audio at 0; neither is
  // moved.
  if (audio_end > 0 && audio_end < toc.tracks.size()) {
    for (std::size_t i = audio_end; i < toc.tracks.size(); ++i) toc.tracks[i].start_sector += 11400;
    // The lead-out moves by the same amount, so the last track keeps its length.
    toc.lead_out_sector += 11400;
  }
  return toc;
}

std::vector<Sums> generated_disc_sums(const DiscImageLayout& layout) {
  const FakeDisc disc = generated_disc(layout);
  std::vector<Sums> sums;
  for (int number = disc.first_track(); number <= disc.last_track(); ++number) {
    const TrackSpan track = disc.track(number);
    TrackSums track_sums(track_place(disc, track));
    if (track.is_audio) track_sums.add(track_audio(number, track.length_sectors));
    // A data track still takes a place, with empty sums, because pressing reads sums[i] for
    // toc.tracks[i].
    sums.push_back(track.is_audio ? track_sums.sums() : Sums{});
  }
  return sums;
}

std::vector<AnswerTrack> pressing(const DiscToc& toc, const std::vector<Sums>& sums,
                                  SumVersion version, std::uint8_t confidence) {
  std::vector<AnswerTrack> slots;
  // The count of audio tracks bounds the slots, not the last audio track's place: data, audio,
  // audio gives two slots, an empty one and track 2's sum, and track 3 gets none.
  const int audio = accuraterip_id(toc).audio_tracks;
  for (int i = 0; i < audio; ++i) {
    if (!toc.tracks[i].is_audio) {
      slots.push_back({});
      continue;
    }
    const Sums& s = sums[i];
    slots.push_back(
        {confidence, version == SumVersion::v1 ? s.accuraterip_v1 : s.accuraterip_v2, 0});
  }
  return slots;
}

std::string database_file(const AccurateRipId& id,
                          const std::vector<std::vector<AnswerTrack>>& blocks) {
  std::string bytes;
  for (const auto& block : blocks) {
    // The track count takes one byte. A block is 13 bytes of head and 9 for each slot, so three
    // slots make 40 bytes.
    bytes += static_cast<char>(block.size());
    put_32(bytes, id.id1);
    put_32(bytes, id.id2);
    put_32(bytes, id.cddb);
    for (const AnswerTrack& track : block) {
      bytes += static_cast<char>(track.confidence);
      put_32(bytes, track.sum);
      put_32(bytes, track.sector_450_sum);
    }
  }
  return bytes;
}

std::string drive_offset_list_file(const std::vector<ListedDrive>& drives) {
  std::string bytes;
  for (const ListedDrive& drive : drives) {
    // Negative offsets are stored as two's complement, low byte first: -6 is 0xFFFA and gives FA
    // FF.
    const auto offset = static_cast<std::uint16_t>(static_cast<std::int16_t>(drive.offset));
    bytes += static_cast<char>(offset & 0xff);
    bytes += static_cast<char>(offset >> 8);
    std::string name = drive.name.substr(0, 32);
    // Short names are filled with zero bytes to keep the record's fixed size: 2 + 32 + 35 = 69
    // bytes.
    name.resize(32, '\0');
    bytes += name;
    // What else a record holds: counts and text, which are not read.
    for (int i = 0; i < 35; ++i) bytes += static_cast<char>(i % 3 == 0 ? 0 : 'a' + i % 26);
  }
  return bytes;
}

}  // namespace tunecut::cdclip
