// Writes the test and demo CD images: deterministic audio per track, one .bin, a .cue.
#include "outside/cdclip/disc_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tunecut::cdclip {
namespace {

// Generates a disc image whose bytes depend only on track number and position, so expected audio
// can be recomputed without reading the image. The mixer turns a track and position key into
// noise, which the fill functions shape into audio frames or data sectors. The writer lays the
// tracks end to end in the .bin, collecting the sheet's text and each track's byte offset as it
// goes, and writes the .cue last.
std::uint64_t mix(std::uint64_t x) {  // a counter-based random number (splitmix64)
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::int8_t clamp8(int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); }

// One stereo frame of track `track`: left low, left high, right low, right high.
std::array<std::uint8_t, frame_bytes> track_frame(int track, std::uint64_t frame) {
  // The track sits above bit 48 and the frame below it, so two tracks get different keys at the
  // same frame.
  const std::uint64_t h = mix((static_cast<std::uint64_t>(track) << 48) ^ frame);
  // A sawtooth of the track's own pitch under noise, in the high byte.
  const int period = 37 + 11 * track;
  // For track 1 the period is 48, so saw climbs from -100 to 95 (47 * 200 / 48 - 100) and then
  // drops back.
  const int saw = static_cast<int>(frame % period) * 200 / period - 100;
  // The cast to a signed byte comes before the division, giving noise from -42 to 42. Added to saw
  // this can pass the range of a signed byte, hence the clamp; without it a peak would wrap to the
  // opposite sign.
  const int noise_left = static_cast<std::int8_t>(h & 0xff) / 3;
  const int noise_right = static_cast<std::int8_t>((h >> 8) & 0xff) / 3;
  const std::int8_t left_high = clamp8(saw + noise_left);
  const std::int8_t right_high = clamp8(-saw / 2 + noise_right);
  return {static_cast<std::uint8_t>((h >> 16) & 0x0f), static_cast<std::uint8_t>(left_high),
          static_cast<std::uint8_t>((h >> 20) & 0x0f), static_cast<std::uint8_t>(right_high)};
}

// Minutes, seconds and sectors, counted from the start of the .bin. At 75 sectors a second, 4580
// sectors give "01:01:05".
std::string msf(std::int64_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d",
                static_cast<int>(sectors / (std::int64_t{60} * sectors_per_second)),
                static_cast<int>(sectors / sectors_per_second % 60),
                static_cast<int>(sectors % sectors_per_second));
  return text;
}

bool is_data_track(const DiscImageLayout& layout, int track) {
  return std::find(layout.data_tracks.begin(), layout.data_tracks.end(), track) !=
         layout.data_tracks.end();
}

}  // namespace

void fill_track_audio(int track, std::uint64_t first_byte, std::span<std::uint8_t> out) {
  std::uint64_t frame = first_byte / frame_bytes;
  // A start inside a frame drops that frame's leading bytes once: with four-byte frames,
  // first_byte 6 starts at frame 1, byte 2. Filling a track in pieces therefore gives the same
  // bytes as filling it in one go.
  std::size_t skip = first_byte % frame_bytes;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto bytes = track_frame(track, frame++);
    for (std::size_t i = skip; i < bytes.size() && at < out.size(); ++i) out[at++] = bytes[i];
    skip = 0;
  }
}

std::vector<std::uint8_t> track_audio(int track, std::int32_t length_sectors) {
  std::vector<std::uint8_t> bytes(sector_bytes(length_sectors));
  fill_track_audio(track, 0, bytes);
  return bytes;
}

void fill_data_sector(int track, std::int32_t sector, std::span<std::uint8_t, bytes_per_sector> out) {
  for (std::size_t i = 0; i < out.size(); i += 8) {
    const std::uint64_t h = mix((static_cast<std::uint64_t>(track) << 56) ^
                                (static_cast<std::uint64_t>(sector) << 16) ^ i);
    // Takes the low byte of h first by shifting, so the bytes are the same on machines of either
    // byte order.
    for (std::size_t b = 0; b < 8 && i + b < out.size(); ++b) out[i + b] = (h >> (8 * b)) & 0xff;
  }
}

std::vector<std::int32_t> track_lengths(int tracks, double seconds) {
  std::vector<std::int32_t> lengths;
  const auto base = static_cast<std::int32_t>(seconds * sectors_per_second);
  // The offset runs from -11 to 11 and repeats only after 23 tracks. Two seconds at 75 sectors
  // each give 146, 153 and 160 for the first three tracks; max keeps very short discs at one
  // sector or more.
  for (int k = 1; k <= tracks; ++k) lengths.push_back(std::max(1, base + (k * 7) % 23 - 11));
  return lengths;
}

DiscImageFiles write_disc_image(const std::filesystem::path& folder, const DiscImageLayout& layout) {
  if (layout.track_sectors.empty() || layout.track_sectors.size() > 99)
    throw std::runtime_error("a disc holds 1 to 99 tracks");
  DiscImageFiles files;
  files.cue = folder / layout.cue_name;
  files.bin = folder / (layout.bin_name.empty()
                            ? std::filesystem::path(layout.cue_name).replace_extension(".bin")
                            : std::filesystem::path(layout.bin_name));

  std::ofstream bin(files.bin, std::ios::binary | std::ios::trunc);
  if (!bin) throw std::runtime_error("cannot create " + files.bin.string());
  // Only the file name goes into the sheet, without the folder, so the pair can be moved together.
  std::string cue = "FILE \"" + files.bin.filename().string() + "\" BINARY\n";
  std::vector<std::uint8_t> chunk(sector_bytes(75));
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < layout.track_sectors.size(); ++i) {
    const int track = static_cast<int>(i) + 1;
    const std::int32_t length = layout.track_sectors[i];
    if (length < 1) throw std::runtime_error("a track holds at least one sector");
    const bool data = is_data_track(layout, track);
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02d %s\n    INDEX 01 %s\n", track,
                  data ? "MODE1/2352" : "AUDIO", msf(offset / bytes_per_sector).c_str());
    cue += line;
    files.track_offset_bytes.push_back(offset);
    for (std::int32_t sector = 0; sector < length;) {
      // The one chunk buffer is reused for up to 75 sectors at a time: a track of 160 is written
      // as 75, 75 and 10.
      const std::int32_t count = std::min<std::int32_t>(75, length - sector);
      std::span<std::uint8_t> part(chunk.data(), sector_bytes(count));
      if (data) {
        for (std::int32_t s = 0; s < count; ++s)
          fill_data_sector(track, sector + s,
                           std::span<std::uint8_t, bytes_per_sector>(part.data() + sector_bytes(s),
                                                                 bytes_per_sector));
      } else {
        fill_track_audio(track, sector_bytes(sector), part);
      }
      bin.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
      sector += count;
    }
    offset += sector_bytes(length);
  }
  bin.close();
  // Stream errors stick, so this one test after close covers every write above as well as the
  // final flush.
  if (!bin) throw std::runtime_error("cannot write " + files.bin.string());

  std::ofstream cue_file(files.cue, std::ios::binary | std::ios::trunc);
  cue_file << cue;
  cue_file.close();
  if (!cue_file) throw std::runtime_error("cannot write " + files.cue.string());
  return files;
}

}  // namespace tunecut::cdclip
