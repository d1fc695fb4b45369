// SHA-1 (FIPS 180-4) of a text in memory: the digest behind the MusicBrainz disc id.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tunecut::cdclip {

std::array<std::uint8_t, 20> sha1(std::string_view bytes);

}  // namespace tunecut::cdclip
