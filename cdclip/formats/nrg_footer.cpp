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

constexpr std::int64_t pregap_sectors = 150;
constexpr std::uint32_t raw_sector = 2352;    // audio, and raw data
constexpr std::uint32_t mode2_sector = 2336;  // mode 2 without sync and header
constexpr std::uint32_t data_sector = 2048;   // mode 1, mode 2 form 1
// The end of the last track, as a sector number after the two-second pregap: the last
// address that minutes, seconds and frames of a CD can give (99:59:74).
constexpr std::int64_t max_end_sector = 99 * 60 * 75 + 59 * 75 + 74 - pregap_sectors;
constexpr std::size_t max_tracks = 99;
constexpr std::size_t cd_text_pack = 18;
constexpr std::size_t dao_header = 22;  // chunk size, catalogue number, modes, first, last

// One track as libcdio's reader maps it: its first sector and length, where its first
// sector stands in the file, and the size of a sector there.
struct Track {
  std::int64_t start = 0;
  std::int64_t sectors = 0;
  std::uint64_t offset = 0;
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
      if (id == tag("END!")) break;
      if (auto fault = chunk(id, data)) return fault;
      pos += 8 + length;
    }
    return tracks_fault();
  }

 private:
  std::optional<std::string> chunk(std::uint32_t id, Bytes data) {
    const std::string name = tag_name(id);
    if (id == tag("CUES") || id == tag("CUEX") || id == tag("ETNF") || id == tag("ETN2")) {
      if (mapped_) return "has a second NRG track table (" + name + ")";
      mapped_ = true;
    }
    if (id == tag("CUES")) return cues(data);
    if (id == tag("CUEX")) return cuex(data);
    if (id == tag("ETNF")) return etn(data, 20, false);
    if (id == tag("ETN2")) return etn(data, 32, true);
    if (id == tag("DAOI")) return dao(data, 30, false);
    if (id == tag("DAOX")) return dao(data, 42, true);
    if (id == tag("SINF") || id == tag("MTYP")) {
      if (data.size() != 4)
        return "has an NRG " + name + " chunk of " + std::to_string(data.size()) + " bytes, not 4";
      return std::nullopt;
    }
    if (id == tag("CDTX")) return cd_text(data);
    if (id == tag("NERO") || id == tag("NER5")) return "has an NRG signature inside its footer";
    return std::nullopt;  // a chunk libcdio skips
  }

  std::optional<std::string> add(std::int64_t start, std::int64_t sectors, std::uint64_t offset,
                                 std::uint32_t sector_bytes, bool audio) {
    if (tracks_.size() == max_tracks) return "has more than 99 tracks in its NRG footer";
    if (start < 0 || sectors <= 0 || start + sectors > max_end_sector)
      return "has an NRG track " + std::to_string(tracks_.size() + 1) +
             " at sectors that no CD holds";
    tracks_.push_back({start, sectors, offset, sector_bytes, audio});
    return std::nullopt;
  }

  // The old cue table: pairs of entries after the first, sector count halved.
  std::optional<std::string> cues(Bytes data) {
    if (data.size() % 8 != 0 || data.empty()) return "has an NRG CUES chunk of a wrong size";
    const std::size_t entries = data.size() / 8;
    for (std::size_t i = 1; i + 1 < entries; i += 2) {
      if (data[8 * i + 2] / 16 != 0) return "has an NRG CUES entry that is not a sector number";
      const auto start = static_cast<std::int32_t>(be32(data, 8 * i + 4));
      const std::uint32_t count = be32(data, 8 * (i + 1) + 4);
      if (count > static_cast<std::uint32_t>(max_end_sector))
        return "has an NRG track " + std::to_string(tracks_.size() + 1) +
               " at sectors that no CD holds";
      if (auto fault = add(start, std::int64_t{count} * 2,
                           static_cast<std::uint64_t>(start + pregap_sectors) * mode2_sector,
                           mode2_sector, false))
        return fault;
    }
    return std::nullopt;
  }

  // The cue table: a track runs from its index 1 to the next entry.
  std::optional<std::string> cuex(Bytes data) {
    if (data.size() % 8 != 0 || data.size() < 16 || (data.size() / 8) % 2 != 0)
      return "has an NRG CUEX chunk of a wrong size";
    const std::size_t entries = data.size() / 8;
    for (std::size_t i = 2; i < entries; i += 2) {
      const auto start = static_cast<std::int32_t>(be32(data, 8 * i + 4));
      const auto next = static_cast<std::int32_t>(be32(data, 8 * (i + 1) + 4));
      if (auto fault =
              add(start, std::int64_t{next} - start,
                  static_cast<std::uint64_t>(std::int64_t{start} + pregap_sectors) * mode2_sector,
                  mode2_sector, false))
        return fault;
    }
    return std::nullopt;
  }

  // The track table of a track-at-once image, with 32-bit or 64-bit offsets.
  std::optional<std::string> etn(Bytes data, std::size_t entry, bool wide) {
    if (data.size() % entry != 0)
      return "has an NRG " + std::string(wide ? "ETN2" : "ETNF") + " chunk of a wrong size";
    for (std::size_t i = 0; i < data.size() / entry; ++i) {
      const std::size_t at = i * entry;
      const std::uint64_t offset = wide ? be64(data, at) : be32(data, at);
      const std::uint64_t length = wide ? be64(data, at + 8) : be32(data, at + 4);
      const std::uint32_t mode = be32(data, at + (wide ? 16 : 8));
      const std::uint32_t first = be32(data, at + (wide ? 20 : 12));
      std::uint32_t bytes = 0;
      bool audio = false;
      switch (mode) {
        case 0:
        case 2:
          bytes = data_sector;
          break;
        case 3:
          bytes = mode2_sector;
          break;
        case 6:
        case 0x20:
          if (!wide) bytes = mode2_sector;
          break;
        case 7:
          bytes = raw_sector;
          audio = true;
          break;
        default:
          break;
      }
      const std::string track = "NRG track " + std::to_string(tracks_.size() + 1);
      if (bytes == 0)
        return "has an " + track + " of an unknown mode (" + std::to_string(mode) + ")";
      // libcdio keeps 32 bits of each.
      if (offset > UINT32_MAX || length > UINT32_MAX) return "has an " + track + " beyond 4 GB";
      if (length % bytes != 0 || std::uint64_t{first} * bytes != offset)
        return "has an " + track + " whose length or offset is not whole sectors";
      if (auto fault = add(std::int64_t{first} + static_cast<std::int64_t>(i) * pregap_sectors,
                           static_cast<std::int64_t>(length / bytes), offset, bytes, audio))
        return fault;
    }
    return std::nullopt;
  }

  // The disc-at-once table: one entry for each track known so far; it sets the mode of
  // those tracks, and libcdio then reads the file as one run of raw sectors.
  std::optional<std::string> dao(Bytes data, std::size_t entry, bool wide) {
    const std::string name = wide ? "DAOX" : "DAOI";
    if (dao_) return "has a second NRG disc-at-once table (" + name + ")";
    dao_ = true;
    const std::size_t entries = std::max<std::size_t>(tracks_.size(), 1);
    if (data.size() < dao_header + entries * entry)
      return "has an NRG " + name + " chunk too short for its " + std::to_string(entries) +
             " tracks";
    int disc_mode = data[18];
    const std::uint8_t track_mode = data[dao_header + 12 + 2];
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
    if (data.size() < cd_text_pack || data.size() % cd_text_pack != 0)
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
    for (const Track& t : tracks_) end = std::max(end, t.start + t.sectors);
    for (std::size_t k = 0; k < tracks_.size(); ++k) {
      const Track& t = tracks_[k];
      const std::string track = "NRG track " + std::to_string(k + 1);
      const std::int64_t next = k + 1 < tracks_.size() ? tracks_[k + 1].start : end;
      if (next <= t.start) return "has an " + track + " that does not start before the next";
      if (!dao_ &&
          t.offset + static_cast<std::uint64_t>(t.sectors) * t.sector_bytes > footer_start_)
        return "ends inside " + track + " (its NRG footer maps it past the data)";
      if (!t.audio) continue;
      if (dao_) {
        if (static_cast<std::uint64_t>(next + pregap_sectors) * raw_sector > footer_start_)
          return "ends inside " + track + " (its NRG footer maps it past the data)";
      } else if (next > t.start + t.sectors) {
        return "has an " + track + " whose last " + std::to_string(next - t.start - t.sectors) +
               " sectors its NRG footer maps to no data";
      }
    }
    return std::nullopt;
  }

  Bytes footer_;
  std::uint64_t footer_start_;
  std::vector<Track> tracks_;
  bool mapped_ = false;
  bool dao_ = false;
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
  if (be32(tail, n - 8) == tag("NERO"))
    footer_start = be32(tail, n - 4);
  else if (be32(tail, n - 12) == tag("NER5"))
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
