// Writes the shared texts of the log and the disc listing.
#include "cdclip/riplog/toc_text.h"

#include <cstdio>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {

// Formats disc positions and ids as fixed-width text, and flattens outside text to one line. Each
// function works from its arguments alone and returns a new string.
std::string msf_text(std::int64_t sectors) {
  char text[32];
  // With 75 sectors to the second, 4530 sectors are 60 seconds and 30 frames: '01:00:30'. Minutes
  // are not wrapped into hours.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                static_cast<long long>(sectors / sectors_per_second / 60),
                static_cast<long long>(sectors / sectors_per_second % 60),
                static_cast<long long>(sectors % sectors_per_second));
  return text;
}

std::string accuraterip_id_text(const AccurateRipId& id) {
  char text[64];
  std::snprintf(text, sizeof text, "%03d-%08x-%08x-%08x", id.audio_tracks,
                static_cast<unsigned>(id.id1), static_cast<unsigned>(id.id2),
                static_cast<unsigned>(id.cddb));
  return text;
}

std::string cddb_id_text(std::uint32_t cddb) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(cddb));
  return text;
}

std::string one_line(std::string_view text) {
  std::string out;
  // The unsigned type keeps bytes from 0x80 up, as in UTF-8, from comparing as negative and
  // turning into '?'.
  for (const unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  return out;
}

}  // namespace tunecut::cdclip
