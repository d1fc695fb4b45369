// Track sectors through the read offset.
#include "cdclip/copy/read_offset_window.h"

#include <algorithm>
#include <cstring>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {
namespace {

// Turns a span of track sectors into bytes on the drive's stream, widens that to whole disc
// sectors, reads them into a scratch buffer and copies the wanted bytes out. Both public functions
// place a sector through stream_byte, so a reported disc sector matches the one read. Positions
// before disc sector 0 are negative, and sectors outside the program area stay zero unless an
// overread fills them.
constexpr std::int64_t samples_per_sector = bytes_per_sector / frame_bytes;

// Rounds down where C++ division rounds toward zero. Byte -24 must give sector -1, which leaves a
// shift of 2328; plain division would give sector 0 and a negative shift into the buffer.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The first byte of the drive's stream (counted from disc sector 0) for track sector `index`.
std::int64_t stream_byte(const TrackWindow& w, std::int32_t index) {
  return ((static_cast<std::int64_t>(w.first_sector) + index) * samples_per_sector +
          w.read_offset_samples) *
         frame_bytes;
}

}  // namespace

std::int32_t disc_sector_of(const TrackWindow& window, std::int32_t index) {
  return static_cast<std::int32_t>(floor_div(stream_byte(window, index), bytes_per_sector));
}

WindowRead read_window(SectorReader& reader, const TrackWindow& window, std::int32_t first,
                       std::int32_t count, std::span<std::uint8_t> audio) {
  WindowRead result;
  const std::int64_t begin = stream_byte(window, first);
  const std::int64_t end = begin + static_cast<std::int64_t>(sector_bytes(count));
  const auto s0 = static_cast<std::int32_t>(floor_div(begin, bytes_per_sector));
  // Rounds the end up to a whole sector. One track sector at disc sector 0 with offset +6 spans
  // bytes 24 to 2376, so s1 is 2 and two disc sectors are read.
  const auto s1 =
      static_cast<std::int32_t>(floor_div(end + bytes_per_sector - 1, bytes_per_sector));
  const std::int64_t shift = begin - static_cast<std::int64_t>(s0) * bytes_per_sector;
  const std::int32_t sectors = s1 - s0;
  const bool c2 = reader.gives_c2();
  std::vector<std::uint8_t> buffer(sector_bytes(sectors), 0);
  std::vector<std::uint8_t> flags(c2 ? static_cast<std::size_t>(sectors) * c2_bytes_per_sector : 0,
                                  0);

  // The program area's part in one read; the parts before and after it apart.
  const std::int32_t disc_end = reader.disc_sectors();
  // A span wholly outside the program area clamps to two equal ends, and the main read is skipped.
  const std::int32_t in0 = std::clamp(s0, 0, disc_end);
  const std::int32_t in1 = std::clamp(s1, 0, disc_end);
  auto part = [&](std::int32_t from, std::int32_t to) {
    return std::pair{
        std::span(buffer).subspan(sector_bytes(from - s0), sector_bytes(to - from)),
        c2 ? std::span(flags).subspan(static_cast<std::size_t>(from - s0) * c2_bytes_per_sector,
                                      static_cast<std::size_t>(to - from) * c2_bytes_per_sector)
           : std::span<std::uint8_t>()};
  };
  if (in1 > in0) {
    auto [bytes, c2_part] = part(in0, in1);
    const ReadStatus status = reader.read(in0, in1 - in0, bytes, c2_part);
    // On failure `audio` is left untouched and c2_flagged stays empty.
    if (!status.ok) {
      result.ok = false;
      result.detail = status.detail;
      return result;
    }
  }
  auto outside = [&](std::int32_t from, std::int32_t to) {
    if (to <= from) return;
    if (window.overread && reader.can_overread()) {
      auto [bytes, c2_part] = part(from, to);
      if (reader.read(from, to - from, bytes, c2_part).ok) return;
      // A refused read may have left bytes behind, so the part is cleared before it counts as
      // silence.
      std::fill(bytes.begin(), bytes.end(), 0);
      std::fill(c2_part.begin(), c2_part.end(), 0);
      result.overread_refused = true;
    }
    // Samples of the window that fall in [from, to): silence.
    const std::int64_t lo =
        std::max<std::int64_t>(begin, static_cast<std::int64_t>(from) * bytes_per_sector);
    const std::int64_t hi =
        std::min<std::int64_t>(end, static_cast<std::int64_t>(to) * bytes_per_sector);
    // Counts only samples asked for, not whole sectors: offset -6 at disc sector 0 gives 6.
    if (hi > lo) result.silent_samples += (hi - lo) / frame_bytes;
  };
  outside(s0, std::min(s1, 0));
  outside(std::max(s0, disc_end), s1);

  std::memcpy(audio.data(), buffer.data() + shift, sector_bytes(count));
  if (c2) {
    // A C2 byte covers eight audio bytes; one that reaches into a sector flags it.
    result.c2_flagged.assign(static_cast<std::size_t>(count), false);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t lo = shift + static_cast<std::int64_t>(sector_bytes(i));
      const std::int64_t hi = lo + bytes_per_sector;
      // With a shift of 4, sector 0 covers bytes 4 to 2356, so C2 bytes 0 to 294 are tested, the
      // last belonging to the next disc sector.
      for (std::int64_t b = lo / 8; b < (hi + 7) / 8 && !result.c2_flagged[i]; ++b) {
        const std::int64_t sector = b * 8 / bytes_per_sector;
        const std::int64_t within = b - sector * (bytes_per_sector / 8);
        if (flags[static_cast<std::size_t>(sector * c2_bytes_per_sector + within)] != 0)
          result.c2_flagged[i] = true;
      }
    }
  }
  return result;
}

}  // namespace tunecut::cdclip
