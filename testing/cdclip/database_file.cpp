// Builds the database's files for the tests.
#include "testing/cdclip/database_file.h"

#include <algorithm>

#include "outside/cdclip/cd_audio.h"

namespace tunecut::cdclip {
namespace {

void put_32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xff);
}

bool is_data(const DiscImageLayout& layout, int track) {
  return std::find(layout.data_tracks.begin(), layout.data_tracks.end(), track) != layout.data_tracks.end();
}

}  // namespace

DiscToc generated_disc_toc(const DiscImageLayout& layout) {
  DiscToc toc;
  std::int32_t at = 0;
  for (std::size_t i = 0; i < layout.track_sectors.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    toc.tracks.push_back({number, at, !is_data(layout, number)});
    at += layout.track_sectors[i];
  }
  toc.lead_out_sector = at;
  return toc;
}

std::vector<Sums> generated_disc_sums(const DiscImageLayout& layout) {
  const DiscToc toc = generated_disc_toc(layout);
  int first_audio = 0, last_audio = 0;
  for (const TocEntry& entry : toc.tracks) {
    if (!entry.is_audio) continue;
    if (first_audio == 0) first_audio = entry.number;
    last_audio = entry.number;
  }
  std::vector<Sums> sums;
  for (const TocEntry& entry : toc.tracks) {
    if (!entry.is_audio) {
      sums.emplace_back();
      continue;
    }
    const std::int32_t sectors = layout.track_sectors[entry.number - 1];
    TrackSums track({static_cast<std::int64_t>(sectors) * (bytes_per_sector / frame_bytes),
                     entry.number == first_audio, entry.number == last_audio});
    track.add(track_audio(entry.number, sectors));
    sums.push_back(track.sums());
  }
  return sums;
}

std::vector<AnswerTrack> pressing(const DiscToc& toc, const std::vector<Sums>& sums,
                                  SumVersion version, std::uint8_t confidence) {
  std::vector<AnswerTrack> slots;
  const int audio = accuraterip_id(toc).audio_tracks;
  for (int i = 0; i < audio; ++i) {
    if (!toc.tracks[i].is_audio) {
      slots.push_back({});
      continue;
    }
    const Sums& s = sums[i];
    slots.push_back({confidence, version == SumVersion::v1 ? s.accuraterip_v1 : s.accuraterip_v2, 0});
  }
  return slots;
}

std::string database_file(const AccurateRipId& id, const std::vector<std::vector<AnswerTrack>>& blocks) {
  std::string bytes;
  for (const auto& block : blocks) {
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

}  // namespace tunecut::cdclip
