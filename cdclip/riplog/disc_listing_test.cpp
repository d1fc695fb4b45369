// The disc listing's hidden track one, pregap and metadata lines, and the fields of a
// disc's metadata as the log and the listing share them.
#include "cdclip/riplog/disc_listing.h"

#include <gtest/gtest.h>

#include "cdclip/riplog/metadata_text.h"

namespace tunecut::cdclip {
namespace {

// Checks the listing as text, from tables, gaps and metadata written by hand instead of a disc.
// The listing tests search for fragments, so lines they do not name may change freely, while the
// metadata fields are compared as a whole list, where an extra or misplaced one fails. The table
// here serves the tests in which track rows do not matter, and those pass empty gaps.
const DiscToc two_tracks = {{{1, 600, true}, {2, 5000, true}}, 9000};

TEST(DiscListing, SaysWhetherTheDiscHasHiddenTrackOneAudio) {
  EXPECT_NE(disc_listing("drive X", two_tracks, {}, 600, {})
                .find("\nhidden track one: 600 sectors (00:08:00), copied by /track=0\n"),
            std::string::npos);
  // Track 1 still starts at 600 here; the count passed in alone decides the line.
  EXPECT_NE(disc_listing("drive X", two_tracks, {}, 0, {}).find("\nhidden track one: none\n"),
            std::string::npos);
}

TEST(DiscListing, GivesEachTracksPregapAndTheSessionItOpens) {
  // Hidden track one before track 1, track 2's pregap partly at the end of track 1 and
  // partly silence, a data track in a second session.
  const DiscToc toc = {{{1, 600, true}, {2, 5000, true}, {3, 20000, false}}, 26000};
  DiscGaps gaps;
  // Each entry is the span, the held pregap, the silent pregap and the session opened. Track 1's
  // span ends at 600 + 4300 = 4900, which leaves the 100 silent sectors before track 2.
  gaps.tracks = {{{1, 600, 4300, true}, 600, 0, 0},
                 {{2, 5000, 3600, true}, 30, 100, 0},
                 {{3, 20000, 6000, false}, 0, 150, 2}};
  const std::string out = disc_listing("image disc.cue", toc, gaps, 600, {});
  // Lengths come from the TOC and not from the spans: track 1 has 5000 - 600 = 4400, its span
  // 4300. Track 2 has 20000 - 5000 = 15000 less the session's gap of 11400, so 3600. At 75 sectors
  // a second, its pregap of 130 is 1 second and 55 sectors.
  EXPECT_NE(out.find("   01  audio         600  (00:08:00)       4400  (00:58:50)  "
                     "600 (00:08:00), held 600\n"
                     "   02  audio        5000  (01:06:50)       3600  (00:48:00)  "
                     "130 (00:01:55), held 30, silent 100\n"
                     "   03  data        20000  (04:26:50)       6000  (01:20:00)  "
                     "150 (00:02:00), silent 150; opens session 2\n"),
            std::string::npos)
      << out;
  // The counts stay filled in, which shows that the flag overrides them; the session is still
  // named, as it does not depend on the flag.
  gaps.pregaps_known = false;
  const std::string unknown = disc_listing("image disc.cue", toc, gaps, 600, {});
  EXPECT_NE(unknown.find("(00:48:00)  unknown\n"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("(01:20:00)  unknown; opens session 2\n"), std::string::npos) << unknown;
}

TEST(DiscListing, MetadataFromTheDiscIsShownOnOneLineEach) {
  DiscMetadata metadata;
  metadata.title = "Two\nLines";
  metadata.tracks[2].performer = "Someone";
  metadata.remarks = {{"GENRE\x1b]0;owned\x07", "Rock"}};  // a sheet's word, an escape in it
  const std::string out = disc_listing("image disc.cue", two_tracks, {}, 0, metadata);
  EXPECT_NE(out.find("\ntitle: Two?Lines\n"), std::string::npos) << out;
  // The escape and the bell each become a question mark, and the printable characters between them
  // stay.
  EXPECT_NE(out.find("\nREM GENRE?]0;owned?: Rock\n"), std::string::npos) << out;
  // Track 2 has a performer but no flag set, and its flags line says none instead of being left
  // out.
  EXPECT_NE(out.find("\ntrack 02 flags: none\ntrack 02 performer: Someone\n"), std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("track 02 performer: Someone\n")) << out;
}

TEST(MetadataFields, GivesWhatTheDiscSaysInOrderAndLeavesOutTheRest) {
  DiscMetadata metadata;
  metadata.catalog = "0724384260910";
  metadata.songwriter = "Writer";
  metadata.tracks[1].isrc = "GBAYE6800011";
  metadata.tracks[1].pre_emphasis = true;
  metadata.tracks[10].title = "Ten";
  metadata.tracks[10].copy_permitted = true;
  // Fields of the whole disc come first, then those of each track. Track 10's title is set before
  // its flag above, yet flags precede the title: the order is that of metadata_fields, not of the
  // assignments.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"MCN", "0724384260910"},
      {"songwriter", "Writer"},
      {"track 01 ISRC", "GBAYE6800011"},
      {"track 01 flags", "pre-emphasis"},
      {"track 10 flags", "copy permitted"},
      {"track 10 title", "Ten"},
  };
  EXPECT_EQ(metadata_fields(metadata), expected);
  EXPECT_TRUE(metadata_fields({}).empty());
}

}  // namespace
}  // namespace tunecut::cdclip
