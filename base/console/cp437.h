// The PC character set as the screen shows it: every byte 0 to 255 has a glyph (bytes 0 to
// 31 included), given here as UTF-8 for a terminal.
#pragma once

#include <string_view>

namespace tunecut {

// The glyph of byte b in UTF-8: 'A' for 65, U+263A for 1, U+00A0 for 255, a blank for 0.
std::string_view cp437_glyph_utf8(unsigned char b);

// The glyph of byte b on a terminal that cannot show UTF-8: the byte itself for 32 to 126,
// '?' for every other byte, so that no byte is ever taken as a terminal control.
char ascii_glyph(unsigned char b);

}  // namespace tunecut
