// The PC glyphs: known ones, and every byte a printable UTF-8 character of its own.
#include "base/console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tunecut {
namespace {

TEST(Cp437, KnownGlyphs) {
  const struct {
    int byte;
    const char* utf8;
  } cases[] = {
      {0, " "},        {1, "\u263A"},   {7, "\u2022"},   {9, "\u25CB"},   {10, "\u25D9"},
      {13, "\u266A"},  {27, "\u2190"},  {31, "\u25BC"},  {'A', "A"},      {'~', "~"},
      {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"}, {205, "\u2550"}, {225, "\u00DF"},
      {254, "\u25A0"}, {255, "\u00A0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp437_glyph_utf8(static_cast<unsigned char>(c.byte)), c.utf8) << "byte=" << c.byte;
}

TEST(Cp437, EveryByteIsOnePrintableCharacter) {
  std::set<std::string_view> seen;
  // Byte 0 is left out because its glyph is a blank, like that of byte 32, and the two would
  // collide in the set.
  for (int b = 1; b < 256; ++b) {
    std::string_view g = cp437_glyph_utf8(static_cast<unsigned char>(b));
    // An assertion that ends the test, since g[0] below must not be read from an empty view.
    ASSERT_FALSE(g.empty()) << "byte=" << b;
    const auto lead = static_cast<unsigned char>(g[0]);
    // The lead byte gives the sequence length: U+2022 is E2 80 A2, and 0xE2 lies between 0xE0 and
    // 0xF0, so 3.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_EQ(g.size(), length) << "byte=" << b;
    EXPECT_FALSE(lead < 0x20 || lead == 0x7F) << "a C0 control for byte " << b;
    // U+0080 to U+009F encode as C2 80 to C2 9F; U+00A0, for byte 255, is C2 A0 and passes.
    EXPECT_FALSE(lead == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0)
        << "a C1 control for byte " << b;
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
  }
}

TEST(Cp437, AsciiFallbackShowsNoControl) {
  EXPECT_EQ(ascii_glyph('A'), 'A');
  EXPECT_EQ(ascii_glyph(' '), ' ');
  // 127 is the first byte above the printable range; 155 (0x9B) is the 8-bit form of ESC [.
  for (int b : {0, 7, 10, 13, 27, 127, 128, 155, 255})
    EXPECT_EQ(ascii_glyph(static_cast<unsigned char>(b)), '?') << "byte=" << b;
}

}  // namespace
}  // namespace tunecut
