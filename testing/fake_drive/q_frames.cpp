// Builds the fake disc's Q sub-channel frames.
#include "testing/fake_drive/q_frames.h"

namespace tunecut::testing {
namespace {

// Added to a sector's LBA to give its absolute time: at 75 frames a second, 150 frames are two
// seconds, so LBA 0 reads 00:02:00.
constexpr std::int32_t lead_in_sectors = 150;

std::uint8_t bcd(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// Splits a frame count at 75 frames a second, so 4650 becomes 01:02:00. A negative count is
// written as zero, and minutes wrap at 100 to fit two BCD digits.
void put_bcd_msf(QFrame& q, std::size_t at, std::int32_t frames) {
  if (frames < 0) frames = 0;
  q[at] = bcd(frames / (75 * 60) % 100);
  q[at + 1] = bcd(frames / 75 % 60);
  q[at + 2] = bcd(frames % 75);
}

// A character of an ISRC's country and owner codes in the six bits of the Q.
std::uint32_t isrc_code(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  // Letters start at 17, so 'A' is 17 and 'Z' is 42, which still fits six bits. Anything else,
  // lower case included, becomes 0, the same code as '0'.
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A' + 17);
  return 0;
}

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Has to come after the first ten bytes are final, since the CRC covers them.
void seal(QFrame& q) {
  const std::uint16_t crc = q_crc(std::span(q).first(10));
  q[10] = static_cast<std::uint8_t>(crc >> 8);
  q[11] = static_cast<std::uint8_t>(crc);
}

}  // namespace

std::uint8_t track_control(const DriveConfig& config, const DiscTrack& t) {
  if (!t.audio) return 0x04;
  const auto on = [&](const std::map<int, bool>& flags) {
    const auto it = flags.find(t.number);
    return it != flags.end() && it->second;
  };
  return static_cast<std::uint8_t>((on(config.text.pre_emphasis) ? 0x01 : 0) |
                                   (on(config.text.copy_permitted) ? 0x02 : 0));
}

std::uint16_t q_crc(std::span<const std::uint8_t> ten_bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : ten_bytes) {
    crc = static_cast<std::uint16_t>(crc ^ byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return static_cast<std::uint16_t>(~crc);
}

QFrame q_frame(const DriveConfig& config, std::int32_t lba) {
  QFrame q{};
  const auto& tracks = config.tracks;
  const DiscTrack& last = tracks.back();
  const std::int32_t lead_out = last.first_sector + last.length_sectors;
  // The track the sector's Q names, its index, and the relative time.
  const DiscTrack* named = &tracks.front();
  int index = 0;
  // Holds for sectors before the first track: with that track at 0, LBA -1 gives 0 and LBA -150
  // gives 149.
  std::int32_t relative = tracks.front().first_sector - 1 - lba;
  if (lba >= lead_out) {
    named = nullptr;
    index = 1;
    relative = lba - lead_out;
  } else {
    // Relies on the tracks being in ascending order. Each track already begun replaces the one
    // before, and the first not yet begun ends the search, taking the sector only if it lies in
    // its pregap: with a start of 1000 and a pregap of 150, sector 900 gets index 0 and relative
    // 99.
    for (const DiscTrack& t : tracks) {
      if (lba >= t.first_sector) {
        named = &t, index = 1, relative = lba - t.first_sector;
      } else {
        if (lba >= t.first_sector - t.pregap_sectors)
          named = &t, index = 0, relative = t.first_sector - 1 - lba;
        break;
      }
    }
  }
  const std::uint8_t control = named ? track_control(config, *named) : track_control(config, last);
  const std::int32_t absolute = lba + lead_in_sectors;

  // The remainder of a negative LBA is negative, so 100 is added before the second remainder: LBA
  // -63 gives slot 37.
  const std::int32_t slot = ((lba % 100) + 100) % 100;
  if (slot == 37 && config.text.mcn.size() == 13) {
    q[0] = static_cast<std::uint8_t>(control << 4 | 2);
    for (int i = 0; i < 13; ++i) {
      const int d = digit(config.text.mcn[static_cast<std::size_t>(i)]);
      // Digits go high nibble first from byte 1; the thirteenth fills the high half of byte 7 and
      // leaves its low half zero.
      q[1 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? d << 4 : d);
    }
    q[9] = bcd(absolute % 75);
    seal(q);
    return q;
  }
  if (slot == 71 && named) {
    const auto it = config.text.isrcs.find(named->number);
    if (it != config.text.isrcs.end() && it->second.size() == 12) {
      const std::string& isrc = it->second;
      q[0] = static_cast<std::uint8_t>(control << 4 | 3);
      std::uint32_t bits = 0;  // five six-bit characters, then two zero bits
      for (int i = 0; i < 5; ++i) bits = bits << 6 | isrc_code(isrc[static_cast<std::size_t>(i)]);
      // The 30 bits move up by two to fill bytes 1 to 4 exactly.
      bits <<= 2;
      q[1] = static_cast<std::uint8_t>(bits >> 24);
      q[2] = static_cast<std::uint8_t>(bits >> 16);
      q[3] = static_cast<std::uint8_t>(bits >> 8);
      q[4] = static_cast<std::uint8_t>(bits);
      for (int i = 0; i < 7; ++i) {
        const int d = digit(isrc[5 + static_cast<std::size_t>(i)]);
        q[5 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? d << 4 : d);
      }
      q[9] = bcd(absolute % 75);
      seal(q);
      return q;
    }
  }
  q[0] = static_cast<std::uint8_t>(control << 4 | 1);
  q[1] = named ? bcd(named->number) : 0xAA;
  q[2] = bcd(index);
  put_bcd_msf(q, 3, relative);
  q[6] = 0;
  put_bcd_msf(q, 7, absolute);
  seal(q);
  return q;
}

}  // namespace tunecut::testing
