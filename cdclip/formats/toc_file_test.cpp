// The data file parts that TOC files give their tracks, and their file names put under the
// TOC file's folder.
#include "cdclip/formats/toc_file.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

std::string describe(const TocFilePart& p) {
  return std::to_string(p.track) + " " + p.file + " @" + std::to_string(p.start_bytes) + " +" +
         (p.length_bytes ? std::to_string(*p.length_bytes) : "rest") +
         (p.is_only_part ? "" : " shared");
}

TEST(TocFile, GivesEachTrackThePartOfItsFileInBytes) {
  const std::string toc =
      "CD_DA\n"
      "// a comment: FILE \"no.bin\" 0\n"
      "TRACK AUDIO\n"
      "FILE \"disc.bin\" 00:00:00 00:02:00\n"
      "TRACK AUDIO\n"
      "SILENCE 00:01:00\n"
      "AUDIOFILE \"a b.wav\" #44 588 1176 // samples after a header\n"
      "TRACK MODE1\n"
      "DATAFILE \"data.iso\"\n"
      "TRACK AUDIO\n"
      "FILE \"disc.bin\" 01:00:00\n"
      "FILE \"bad.bin\" 1:2\n";
  std::vector<std::string> parts;
  for (const TocFilePart& p : toc_file_parts(toc)) parts.push_back(describe(p));
  EXPECT_EQ(parts, (std::vector<std::string>{
                       "1 disc.bin @0 +352800",
                       "2 a b.wav @2396 +4704 shared",
                       "3 data.iso @0 +rest",
                       // A line it cannot make out still shares the track.
                       "4 disc.bin @10584000 +rest shared",
                   }));
}

TEST(TocFile, PutsRelativeDataFileNamesUnderItsFolder) {
  EXPECT_EQ(
      toc_with_folder("CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0\n  datafile \"/x/d.iso\"\n", "/f"),
      "CD_DA\nTRACK AUDIO\nFILE \"/f/a.bin\" 0\n  datafile \"/x/d.iso\"\n");
  EXPECT_TRUE(has_toc_ending("x.TOC"));
  EXPECT_FALSE(has_toc_ending(".toc"));
}

}  // namespace
}  // namespace tunecut::cdclip
