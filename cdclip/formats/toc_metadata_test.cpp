// A TOC file's catalog number, CD-TEXT, ISRCs and flags, gathered as the disc's metadata.
#include "cdclip/formats/toc_metadata.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

// Checks the gathered metadata in two ways: whole TOC text goes through read_toc_file and then
// toc_metadata, which also covers the form in which the reader hands over its CD_TEXT blocks,
// while read_cd_text gets bare blocks for the choice of language. The texts expected are those of
// LANGUAGE 0 where there is one, else of the first.
TEST(TocMetadata, TakesLanguageZerosTextsAndEachTracksIsrcAndFlags) {
  // Language 1 stands first; binary items in braces; a string with an escaped quote,
  // a backslash and braces.
  const std::string toc =
      "CD_DA\nCATALOG \"0652637280326\"\n"
      "CD_TEXT {\n  LANGUAGE_MAP { 0: 9, 1: 8 }\n"
      "  LANGUAGE 1 { TITLE \"Ein Album\" PERFORMER \"Die Band\" }\n"
      "  LANGUAGE 0 {\n    TITLE \"An \\\"Album\\\" \\\\ {B}\"\n    PERFORMER \"The Band\"\n"
      "    SONGWRITER \"Writer\"\n    SIZE_INFO { 1, 1, 20, 0, 16, 3 }\n"
      "    TOC_INFO1 { 0, 1, 2 }\n  }\n}\n"
      "TRACK AUDIO\nCOPY\nISRC \"GBAFL0700213\"\n"
      "CD_TEXT { LANGUAGE 1 { TITLE \"Eins\" } LANGUAGE 0 { TITLE \"One\" PERFORMER \"\" } }\n"
      "FILE \"a.wav\" 0 00:02:00\n"
      "TRACK AUDIO\nPRE_EMPHASIS\nFILE \"a.wav\" 00:02:00 00:02:00\n";
  const DiscMetadata m = toc_metadata(read_toc_file(toc, "x.toc"));
  EXPECT_EQ(m.catalog, "0652637280326");
  // Braces inside a string are text and do not change the nesting.
  EXPECT_EQ(m.title, "An \"Album\" \\ {B}");
  EXPECT_EQ(m.performer, "The Band");
  EXPECT_EQ(m.songwriter, "Writer");
  ASSERT_EQ(m.tracks.size(), 2u);
  const TrackMetadata& one = m.tracks.at(1);
  EXPECT_EQ(one.title, "One");
  // An empty PERFORMER stays empty and is not filled in from the disc's "The Band".
  EXPECT_EQ(one.performer, "");
  EXPECT_EQ(one.isrc, "GBAFL0700213");
  EXPECT_TRUE(one.copy_permitted);
  EXPECT_FALSE(one.pre_emphasis);
  const TrackMetadata& two = m.tracks.at(2);
  // This track has no CD_TEXT block, yet it has an entry with its flags.
  EXPECT_EQ(two.title, "");
  EXPECT_TRUE(two.pre_emphasis);
  EXPECT_FALSE(two.copy_permitted);
}

TEST(TocMetadata, AFileWithoutLanguageZeroGivesItsFirstLanguage) {
  const CdText none = read_cd_text("");
  EXPECT_EQ(none.title, "");
  const CdText first =
      read_cd_text("CD_TEXT { LANGUAGE 3 { TITLE \"Three\" } LANGUAGE 4 { TITLE \"Four\" } }");
  EXPECT_EQ(first.title, "Three");
}

}  // namespace
}  // namespace tunecut::cdclip
