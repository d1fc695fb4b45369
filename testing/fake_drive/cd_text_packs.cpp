// Lays out the fake drive's CD-TEXT as packs.
#include "testing/fake_drive/cd_text_packs.h"

#include <algorithm>
#include <array>
#include <string>

namespace tunecut::testing {
namespace {

// Turns a disc's titles, performers and songwriters into CD-TEXT packs. For each kind of text that
// has entries, the texts are joined into one stream and cut into 12-byte pieces, and a shared
// helper gives each piece its header, running number and CRC. The helper also counts the packs by
// type, and the size packs report those counts, so they are built last.
constexpr std::size_t pack_bytes = 18;
constexpr std::size_t text_bytes = 12;

// The pack's CRC: CRC-16 (x^16 + x^12 + x^5 + 1) of its first 16 bytes, inverted.
void seal(std::uint8_t* pack) {
  unsigned crc = 0;
  for (int i = 0; i < 16; ++i) {
    crc ^= static_cast<unsigned>(pack[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
  }
  crc = ~crc & 0xffff;
  pack[16] = static_cast<std::uint8_t>(crc >> 8);
  pack[17] = static_cast<std::uint8_t>(crc);
}

}  // namespace

std::vector<std::uint8_t> cd_text_packs(const DiscText& text, int first, int last) {
  std::vector<std::uint8_t> out;
  std::array<int, 16> packs_of_type{};
  int seq = 0;
  auto add_pack = [&](std::uint8_t type, int track, int char_pos,
                      const std::array<std::uint8_t, text_bytes>& body) {
    const std::size_t at = out.size();
    out.resize(at + pack_bytes, 0);
    out[at] = type;
    out[at + 1] = static_cast<std::uint8_t>(track);
    out[at + 2] = static_cast<std::uint8_t>(seq++);
    // A position above 15 is held at 15, so that it stays within the low four bits.
    out[at + 3] = static_cast<std::uint8_t>(std::min(char_pos, 15));  // block 0, one byte
    std::copy(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    seal(&out[at]);
    ++packs_of_type[type & 0x0f];
  };
  const std::pair<std::uint8_t, const std::map<int, std::string>*> kinds[] = {
      {0x80, &text.titles}, {0x81, &text.performers}, {0x82, &text.songwriters}};
  for (const auto& [type, texts] : kinds) {
    if (texts->empty()) continue;
    // Each text ends with a zero byte: the disc's (track 0), then every track's.
    std::string stream;
    // The track of each stream byte and its place in that track's text. With the disc title
    // "Album" and track 1 "Opening Song", byte 12 has owner 1 and position 6, which go into the
    // second pack's header.
    std::vector<int> owner, position;
    for (int track = 0; track <= last; ++track) {
      if (track != 0 && track < first) continue;
      const auto it = texts->find(track);
      // A track without a text still adds its zero byte, or later texts would move to the wrong
      // tracks.
      const std::string value = (it == texts->end() ? std::string() : it->second) + '\0';
      for (std::size_t i = 0; i < value.size(); ++i) {
        owner.push_back(track);
        position.push_back(static_cast<int>(i));
      }
      stream += value;
    }
    for (std::size_t at = 0; at < stream.size(); at += text_bytes) {
      std::array<std::uint8_t, text_bytes> body{};
      for (std::size_t i = 0; i < text_bytes && at + i < stream.size(); ++i)
        body[i] = static_cast<std::uint8_t>(stream[at + i]);
      add_pack(type, owner[at], position[at], body);
    }
  }
  if (out.empty()) return out;
  // Set before the counts are copied, because the size packs count themselves too.
  packs_of_type[0x0f] = 3;
  // The size packs take the next three numbers: after two title packs they are 2, 3 and 4, so 4 is
  // reported.
  const int last_seq = seq + 2;
  std::array<std::uint8_t, text_bytes> size0{}, size1{}, size2{};
  size0[0] = 0x01;  // ASCII
  size0[1] = static_cast<std::uint8_t>(first);
  size0[2] = static_cast<std::uint8_t>(last);
  for (int i = 0; i < 8; ++i) size0[4 + i] = static_cast<std::uint8_t>(packs_of_type[i]);
  for (int i = 0; i < 8; ++i) size1[i] = static_cast<std::uint8_t>(packs_of_type[8 + i]);
  size1[8] = static_cast<std::uint8_t>(last_seq);
  size2[4] = 0x09;  // English
  add_pack(0x8f, 0, 0, size0);
  add_pack(0x8f, 1, 0, size1);
  add_pack(0x8f, 2, 0, size2);
  return out;
}

}  // namespace tunecut::testing
