// The NRG footer walked as libcdio's reader walks it, with every offset, length and count
// it takes on trust checked against the footer and the file.
#include "cdclip/formats/nrg_footer.h"

#include <cdio/cdtext.h>

#include <algorithm>
#include <vector>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t tag(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

std::uint32_t be32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

std::uint64_t be64(Bytes b, std::size_t at) {
  return static_cast<std::uint64_t>(be32(b, at)) << 32 | be32(b, at + 4);
}

std::string tag_name(std::uint32_t id) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((id >> shift) & 0xff);
    name += (c >= 0x21 && c <= 0x7e) ? c : '?';
  }
  return name;
}

// The chunks' four-letter tags, and the signatures that end the file.
constexpr std::uint32_t end_tag = tag("END!");
constexpr std::uint32_t old_cue_table_tag = tag("CUES");
constexpr std::uint32_t cue_table_tag = tag("CUEX");
constexpr std::uint32_t track_at_once_table_tag = tag("ETNF");       // 32-bit offsets
constexpr std::uint32_t wide_track_at_once_table_tag = tag("ETN2");  // 64-bit offsets
constexpr std::uint32_t disc_at_once_table_tag = tag("DAOI");
constexpr std::uint32_t wide_disc_at_once_table_tag = tag("DAOX");
constexpr std::uint32_t session_info_tag = tag("SINF");
constexpr std::uint32_t media_type_tag = tag("MTYP");
constexpr std::uint32_t cd_text_tag = tag("CDTX");
constexpr std::uint32_t signature_tag = tag("NERO");       // a 32-bit footer offset follows
constexpr std::uint32_t wide_signature_tag = tag("NER5");  // a 64-bit footer offset follows

constexpr std::int64_t pregap_sectors = 150;
constexpr std::uint32_t raw_sector_bytes = 2352;    // audio, and raw data
constexpr std::uint32_t mode2_sector_bytes = 2336;  // mode 2 without sync and header
constexpr std::uint32_t data_sector_bytes = 2048;   // mode 1, mode 2 form 1
// The end of the last track, as a sector number after the two-second pregap: the last
// address that minutes, seconds and frames of a CD can give (99:59:74).
constexpr std::int64_t max_end_sector = 99 * 60 * 75 + 59 * 75 + 74 - pregap_sectors;
constexpr std::size_t max_tracks = 99;
constexpr std::size_t cd_text_pack_bytes = 18;
// The start of a disc-at-once table: chunk size, catalogue number, modes, first, last track.
constexpr std::size_t disc_at_once_header_bytes = 22;

// One track as libcdio's reader maps it: its first sector and length, where its first
// sector stands in the file, and the size of a sector there.
struct Track {
  std::int64_t first_sector = 0;
  std::int64_t sectors = 0;
  std::uint64_t file_offset = 0;
  std::uint32_t sector_bytes = 0;
  bool audio = false;
};

class FooterWalk {
 public:
  FooterWalk(Bytes footer, std::uint64_t footer_start)
      : footer_(footer), footer_start_(footer_start) {}

  std::optional<std::string> run() {
    std::size_t pos = 0;
    while (pos < footer_.size()) {
      if (footer_.size() - pos < 8) return "has an NRG footer that ends inside a chunk's header";
      const std::uint32_t id = be32(footer_, pos);
      const std::uint32_t length = be32(footer_, pos + 4);
      if (length > footer_.size() - pos - 8)
        return "has an NRG chunk " + tag_name(id) + " of " + std::to_string(length) +
               " bytes, longer than the rest of its footer";
      const Bytes data = footer_.subspan(pos + 8, length);
      if (id == end_tag) break;
      if (auto fault = check_chunk(id, data)) return fault;
      pos += 8 + length;
    }
    return tracks_fault();
  }

 private:
  std::optional<std::string> check_chunk(std::uint32_t id, Bytes data) {
    const std::string name = tag_name(id);
    if (id == old_cue_table_tag || id == cue_table_tag || id == track_at_once_table_tag ||
        id == wide_track_at_once_table_tag) {
      if (has_track_table_) return "has a second NRG track table (" + name + ")";
      has_track_table_ = true;
    }
    if (id == old_cue_table_tag) return old_cue_table(data);
    if (id == cue_table_tag) return cue_table(data);
    if (id == track_at_once_table_tag) return track_at_once_table(data, 20, false);
    if (id == wide_track_at_once_table_tag) return track_at_once_table(data, 32, true);
    if (id == disc_at_once_table_tag) return disc_at_once_table(data, 30, false);
    if (id == wide_disc_at_once_table_tag) return disc_at_once_table(data, 42, true);
    if (id == session_info_tag || id == media_type_tag) {
      if (data.size() != 4)
        return "has an NRG " + name + " chunk of " + std::to_string(data.size()) + " bytes, not 4";
      return std::nullopt;
    }
    if (id == cd_text_tag) return cd_text(data);
    if (id == signature_tag || id == wide_signature_tag)
      return "has an NRG signature inside its footer";
    return std::nullopt;  // a chunk libcdio skips
  }

  std::optional<std::string> add_track(std::int64_t first_sector, std::int64_t sectors,
                                       std::uint64_t file_offset, std::uint32_t sector_bytes,
                                       bool audio) {
    if (tracks_.size() == max_tracks) return "has more than 99 tracks in its NRG footer";
    if (first_sector < 0 || sectors <= 0 || first_sector + sectors > max_end_sector)
      return "has an NRG track " + std::to_string(tracks_.size() + 1) +
             " at sectors that no CD holds";
    tracks_.push_back({first_sector, sectors, file_offset, sector_bytes, audio});
    return std::nullopt;
  }

  // The old cue table (CUES): pairs of entries after the first, sector count halved.
  std::optional<std::string> old_cue_table(Bytes data) {
    if (data.size() % 8 != 0 || data.empty()) return "has an NRG CUES chunk of a wrong size";
    const std::size_t entries = data.size() / 8;
    for (std::size_t i = 1; i + 1 < entries; i += 2) {
      if (data[8 * i + 2] / 16 != 0) return "has an NRG CUES entry that is not a sector number";
      const auto first_sector = static_cast<std::int32_t>(be32(data, 8 * i + 4));
      const std::uint32_t count = be32(data, 8 * (i + 1) + 4);
      if (count > static_cast<std::uint32_t>(max_end_sector))
        return "has an NRG track " + std::to_string(tracks_.size() + 1) +
               " at sectors that no CD holds";
      if (auto fault = add_track(
              first_sector, std::int64_t{count} * 2,
              static_cast<std::uint64_t>(first_sector + pregap_sectors) * mode2_sector_bytes,
              mode2_sector_bytes, false))
        return fault;
    }
    return std::nullopt;
  }

  // The cue table (CUEX): a track runs from its index 1 to the next entry.
  std::optional<std::string> cue_table(Bytes data) {
    if (data.size() % 8 != 0 || data.size() < 16 || (data.size() / 8) % 2 != 0)
      return "has an NRG CUEX chunk of a wrong size";
    const std::size_t entries = data.size() / 8;
    for (std::size_t i = 2; i < entries; i += 2) {
      const auto first_sector = static_cast<std::int32_t>(be32(data, 8 * i + 4));
      const auto next = static_cast<std::int32_t>(be32(data, 8 * (i + 1) + 4));
      if (auto fault =
              add_track(first_sector, std::int64_t{next} - first_sector,
                        static_cast<std::uint64_t>(std::int64_t{first_sector} + pregap_sectors) *
                            mode2_sector_bytes,
                        mode2_sector_bytes, false))
        return fault;
    }
    return std::nullopt;
  }

  // The track table of a track-at-once image: ETNF with 32-bit offsets, ETN2 (wide) with
  // 64-bit ones.
  std::optional<std::string> track_at_once_table(Bytes data, std::size_t entry_bytes, bool wide) {
    if (data.size() % entry_bytes != 0)
      return "has an NRG " + std::string(wide ? "ETN2" : "ETNF") + " chunk of a wrong size";
    for (std::size_t i = 0; i < data.size() / entry_bytes; ++i) {
      const std::size_t at = i * entry_bytes;
      const std::uint64_t file_offset = wide ? be64(data, at) : be32(data, at);
      const std::uint64_t length = wide ? be64(data, at + 8) : be32(data, at + 4);
      const std::uint32_t mode = be32(data, at + (wide ? 16 : 8));
      const std::uint32_t first_sector = be32(data, at + (wide ? 20 : 12));
      std::uint32_t sector_bytes = 0;
      bool audio = false;
      switch (mode) {
        case 0:
        case 2:
          sector_bytes = data_sector_bytes;
          break;
        case 3:
          sector_bytes = mode2_sector_bytes;
          break;
        case 6:
        case 0x20:
          if (!wide) sector_bytes = mode2_sector_bytes;
          break;
        case 7:
          sector_bytes = raw_sector_bytes;
          audio = true;
          break;
        default:
          break;
      }
      const std::string track = "NRG track " + std::to_string(tracks_.size() + 1);
      if (sector_bytes == 0)
        return "has an " + track + " of an unknown mode (" + std::to_string(mode) + ")";
      // libcdio keeps 32 bits of each.
      if (file_offset > UINT32_MAX || length > UINT32_MAX)
        return "has an " + track + " beyond 4 GB";
      if (length % sector_bytes != 0 || std::uint64_t{first_sector} * sector_bytes != file_offset)
        return "has an " + track + " whose length or offset is not whole sectors";
      if (auto fault = add_track(
              std::int64_t{first_sector} + static_cast<std::int64_t>(i) * pregap_sectors,
              static_cast<std::int64_t>(length / sector_bytes), file_offset, sector_bytes, audio))
        return fault;
    }
    return std::nullopt;
  }

  // The disc-at-once table (DAOI, or DAOX when wide): one entry for each track known so far;
  // it sets the mode of those tracks, and libcdio then reads the file as one run of raw
  // sectors.
  std::optional<std::string> disc_at_once_table(Bytes data, std::size_t entry_bytes, bool wide) {
    const std::string name = wide ? "DAOX" : "DAOI";
    if (disc_at_once_) return "has a second NRG disc-at-once table (" + name + ")";
    disc_at_once_ = true;
    const std::size_t entries = std::max<std::size_t>(tracks_.size(), 1);
    if (data.size() < disc_at_once_header_bytes + entries * entry_bytes)
      return "has an NRG " + name + " chunk too short for its " + std::to_string(entries) +
             " tracks";
    int disc_mode = data[18];
    const std::uint8_t track_mode = data[disc_at_once_header_bytes + 12 + 2];
    bool audio = false;
    switch (track_mode) {
      case 0:
      case 3:
      case 6:
      case 0x20:
        break;
      case 2:
        disc_mode = 0;
        break;
      default:
        audio = true;
        break;  // 7, and any libcdio does not know
    }
    if (disc_mode == 0 || disc_mode == 2)
      for (Track& t : tracks_) t.audio = audio;
    return std::nullopt;
  }

  // CD-TEXT that libcdio's own parser refuses makes its NRG reader free the same memory
  // twice; the parser runs here first, on a copy.
  static std::optional<std::string> cd_text(Bytes data) {
    if (data.size() < cd_text_pack_bytes || data.size() % cd_text_pack_bytes != 0)
      return "has an NRG CD-TEXT chunk of " + std::to_string(data.size()) +
             " bytes, not whole packs";
    std::vector<std::uint8_t> copy(data.begin(), data.end());
    cdtext_t* text = cdtext_init();
    if (!text) return "has CD-TEXT that cannot be read";
    const int result = cdtext_data_init(text, copy.data(), copy.size());
    cdtext_destroy(text);
    if (result != 0) return "has NRG CD-TEXT that cannot be read";
    return std::nullopt;
  }

  // Where libcdio reads each audio track from: in a disc-at-once image the sectors stand
  // one after the other from the start of the file; otherwise each track's sectors come
  // from its own entry, and a track runs on to where the next begins.
  std::optional<std::string> tracks_fault() const {
    if (tracks_.empty()) return "has an NRG footer without tracks";
    std::int64_t end = 0;
    for (const Track& t : tracks_) end = std::max(end, t.first_sector + t.sectors);
    for (std::size_t k = 0; k < tracks_.size(); ++k) {
      const Track& t = tracks_[k];
      const std::string track = "NRG track " + std::to_string(k + 1);
      const std::int64_t next = k + 1 < tracks_.size() ? tracks_[k + 1].first_sector : end;
      if (next <= t.first_sector) return "has an " + track + " that does not start before the next";
      if (!disc_at_once_ &&
          t.file_offset + static_cast<std::uint64_t>(t.sectors) * t.sector_bytes > footer_start_)
        return "ends inside " + track + " (its NRG footer maps it past the data)";
      if (!t.audio) continue;
      if (disc_at_once_) {
        if (static_cast<std::uint64_t>(next + pregap_sectors) * raw_sector_bytes > footer_start_)
          return "ends inside " + track + " (its NRG footer maps it past the data)";
      } else if (next > t.first_sector + t.sectors) {
        return "has an " + track + " whose last " +
               std::to_string(next - t.first_sector - t.sectors) +
               " sectors its NRG footer maps to no data";
      }
    }
    return std::nullopt;
  }

  Bytes footer_;
  std::uint64_t footer_start_;
  std::vector<Track> tracks_;
  bool has_track_table_ = false;
  bool disc_at_once_ = false;
};

}  // namespace

std::optional<std::string> nrg_footer_fault(std::span<const std::uint8_t> tail,
                                            std::uint64_t file_size) {
  // libcdio reads the last 12 bytes whatever the size; a shorter file leaves it reading
  // memory it never filled.
  if (file_size < 12) return "holds only " + std::to_string(file_size) + " bytes";
  if (tail.size() != std::min<std::uint64_t>(file_size, nrg_footer_max_bytes))
    return "cannot be read to its end";
  const std::size_t n = tail.size();
  std::uint64_t footer_start = 0;
  if (be32(tail, n - 8) == signature_tag)
    footer_start = be32(tail, n - 4);
  else if (be32(tail, n - 12) == wide_signature_tag)
    footer_start = be64(tail, n - 8);
  else
    return std::nullopt;
  if (footer_start > file_size || file_size - footer_start > nrg_footer_max_bytes)
    return "has an NRG footer that does not start within its last " +
           std::to_string(nrg_footer_max_bytes) + " bytes";
  const auto length = static_cast<std::size_t>(file_size - footer_start);
  return FooterWalk(tail.subspan(n - length), footer_start).run();
}

std::optional<std::string> nrg_footer_fault(ImageBytes& file) {
  const std::uint64_t size = file.size();
  std::vector<std::uint8_t> tail(std::min<std::uint64_t>(size, nrg_footer_max_bytes));
  tail.resize(file.read_at(size - tail.size(), tail));
  return nrg_footer_fault(tail, size);
}

}  // namespace tunecut::cdclip
