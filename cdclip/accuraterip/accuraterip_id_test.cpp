// The disc's AccurateRip id and its database address, against published discs.
#include "cdclip/accuraterip/accuraterip_id.h"

#include <gtest/gtest.h>

#include "testing/cdclip/fake_disc.h"

namespace tunecut::cdclip {
namespace {

// A table of contents as a CD player lists it: start addresses with the 150 sectors of
// the lead-in, the lead-out the same way.
DiscToc toc_from_lead_in(const std::vector<std::int32_t>& starts, std::int32_t lead_out,
                         const std::vector<int>& data_tracks = {}) {
  DiscToc toc;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const bool data =
        std::find(data_tracks.begin(), data_tracks.end(), number) != data_tracks.end();
    toc.tracks.push_back({number, starts[i] - 150, !data});
  }
  toc.lead_out_sector = lead_out - 150;
  return toc;
}

TEST(AccurateRipId, OfPublishedDiscs) {
  struct Case {
    const char* what;
    DiscToc toc;
    const char* name;
  };
  const Case cases[] = {
      // The database's own example: 4+96+2D2B+6256+B327+D84A.
      {"four audio tracks", toc_from_lead_in({0x96, 0x2D2B, 0x6256, 0xB327}, 0xD84A),
       "dBAR-004-0002189a-00087f33-1f02e004.bin"},
      // An enhanced CD: ten audio tracks, then a data track in a session of its own, 11400
      // sectors after the audio. The audio tracks count against the disc's true lead-out;
      // the CDDB id counts eleven tracks.
      {"enhanced CD",
       toc_from_lead_in(
           {150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455, 281735},
           333801, {11}),
       "dBAR-010-00164419-00b9f6e2-9e11600b.bin"},
      // A disc whose first track is data: 28 audio tracks, numbered from 1 in the sums.
      {"data track first",
       toc_from_lead_in(
           {150,    66728,  76502,  85963,  93760,  104048, 116066, 124743, 134206, 142916,
            151852, 160720, 169425, 178731, 188459, 196711, 206354, 214845, 223686, 225746,
            226384, 232668, 239447, 239931, 244989, 254264, 260066, 261222, 261674},
           261976, {1}),
       "dBAR-028-00517a54-05a845d2-af0da31d.bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(database_file_name(accuraterip_id(c.toc)), c.name) << c.what;
}

TEST(AccurateRipId, AddressIsTheLastThreeHexDigitsOfId1FromTheLast) {
  const AccurateRipId id = accuraterip_id(toc_from_lead_in({0x96, 0x2D2B, 0x6256, 0xB327}, 0xD84A));
  const std::string file = "/a/9/8/dBAR-004-0002189a-00087f33-1f02e004.bin";
  EXPECT_EQ(database_url("http://db.example/ar", id), "http://db.example/ar" + file);
  EXPECT_EQ(database_url("http://db.example/ar/", id), "http://db.example/ar" + file);
}

TEST(AccurateRipId, TableOfContentsOfADiscEndsWithItsLastTrackUnlessItSaysMore) {
  FakeDisc disc({100, 250, 75});
  disc.make_data_track(3);
  const DiscToc toc = disc_toc(disc);
  ASSERT_EQ(toc.tracks.size(), 3u);
  EXPECT_EQ(toc.tracks[1].start_sector, 100);
  EXPECT_FALSE(toc.tracks[2].is_audio);
  EXPECT_EQ(toc.lead_out_sector, 425);
}

}  // namespace
}  // namespace tunecut::cdclip
