// The FILE lines of cue sheets, and the data file name that libcdio would read instead.
#include "outside/cdclip/cue_sheet.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

// Runs tables of input and expected result through the cue sheet functions, printing the input
// when a case fails. The name cases mix line endings, blanks and keyword case, and include lines
// that must give nothing: a longer word starting with FILE, a FILE inside a REM, and an unclosed
// quote.
TEST(CueFileNames, ReadsQuotedAndPlainNamesInAnyCase) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n", {"disc.bin"}},
      {"REM x\r\nfile \"My Disc (1).bin\" binary\r\n", {"My Disc (1).bin"}},
      {"  FILE other.bin BINARY\n", {"other.bin"}},
      {"\tFILE\tsub/x.img   MOTOROLA  \n", {"sub/x.img"}},
      {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nFILE \"b.bin\" BINARY\n", {"a.bin", "b.bin"}},
      {"FILENAME \"no.bin\"\nREM FILE \"no.bin\"\nFILE \"unclosed.bin BINARY\n", {}},
      {"", {}},
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(cue_file_names(text), names) << text;
}

// "disc.Cue" has no .bin name although has_cue_ending would accept it: the two functions treat
// mixed case differently on purpose here.
TEST(LibcdioBinName, TurnsCueIntoBinOnlyInOneCase) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"disc.cue", "disc.bin"},
      {"/a/b/DISC.CUE", "/a/b/DISC.BIN"},
      {"disc.Cue", std::nullopt},
      {"disc.toc", std::nullopt},
      {"cue", std::nullopt},
  };
  for (const auto& [path, bin] : cases) EXPECT_EQ(libcdio_bin_name(path), bin) << path;
  EXPECT_TRUE(has_cue_ending("x.CuE"));
  EXPECT_FALSE(has_cue_ending(".cu"));
}

}  // namespace
}  // namespace tunecut::cdclip
