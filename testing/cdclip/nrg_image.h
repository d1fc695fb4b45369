// NRG images for the tests, built chunk by chunk: the audio first, then the footer's
// chunks, END! and the signature with the footer's offset (NER5: 64 bits, NERO: 32 bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip::nrg_test {

inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
inline std::string be64(std::uint64_t v) {
  return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v));
}

inline std::string chunk(const std::string& id, const std::string& data) {
  return id + be32(static_cast<std::uint32_t>(data.size())) + data;
}

// data + chunks + END! + the signature that points at the first chunk: NER5 with a 64-bit
// offset when wide, else NERO with a 32-bit one.
inline std::string image(const std::string& data, const std::string& chunks, bool wide = true) {
  const std::string footer = chunks + chunk("END!", "");
  return data + footer +
         (wide ? "NER5" + be64(data.size())
               : "NERO" + be32(static_cast<std::uint32_t>(data.size())));
}

// The mode of an audio track in a track-at-once table.
inline constexpr std::uint32_t audio_mode = 7;

// One entry of a track-at-once table (ETNF): the track's offset and length in bytes, its
// mode (audio_mode for audio) and first sector.
inline std::string track_at_once_entry(std::uint32_t offset, std::uint32_t length,
                                       std::uint32_t mode, std::uint32_t first_sector) {
  return be32(offset) + be32(length) + be32(mode) + be32(first_sector) + be32(0);
}

// One entry of a cue table (CUEX): track, index and sector.
inline std::string cue_entry(int track, int index, std::int32_t sector) {
  return std::string{0x01, static_cast<char>(track), static_cast<char>(index), 0} +
         be32(static_cast<std::uint32_t>(sector));
}

// A disc-at-once table (DAOX) for `tracks` audio tracks.
inline std::string disc_at_once_table(int tracks) {
  std::string data = be32(0) + std::string(13, '\0') + std::string(3, '\0') +
                     std::string{1, static_cast<char>(tracks)};
  for (int t = 0; t < tracks; ++t)
    data += std::string(12, '\0') + std::string{0, 0, 7, 0, 0, 0} + be64(0) + be64(0) + be64(0);
  return chunk("DAOX", data);
}

inline std::string audio(int track, std::int32_t sectors) {
  const auto bytes = track_audio(track, sectors);
  return {bytes.begin(), bytes.end()};
}

// A track-at-once image of one audio track.
inline std::string track_at_once_image(std::int32_t sectors, bool wide = true) {
  const std::uint32_t length = static_cast<std::uint32_t>(sector_bytes(sectors));
  return image(audio(1, sectors), chunk("ETNF", track_at_once_entry(0, length, audio_mode, 0)),
               wide);
}

// A disc-at-once image: the two-second pregap, then the tracks one after the other.
inline std::string disc_at_once_image(const std::vector<std::int32_t>& lengths) {
  std::string data(sector_bytes(150), '\0');
  std::string cue_table = cue_entry(0, 0, -150);
  std::int32_t at = 0;
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    data += audio(static_cast<int>(k + 1), lengths[k]);
    cue_table += cue_entry(static_cast<int>(k + 1), 0, k == 0 ? -150 : at) +
                 cue_entry(static_cast<int>(k + 1), 1, at);
    at += lengths[k];
  }
  // The lead-out; each track runs from its index 1 to the entry after it.
  cue_table += cue_entry(0xaa, 1, at);
  return image(data,
               chunk("CUEX", cue_table) + disc_at_once_table(static_cast<int>(lengths.size())));
}

}  // namespace tunecut::cdclip::nrg_test
