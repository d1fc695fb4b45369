// The MusicBrainz disc id and lookup address against libdiscid's, and which tracks an
// enhanced CD counts.
#include "cdclip/riplog/musicbrainz_id.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <memory>

namespace tunecut::cdclip {
namespace {

struct LibdiscidAnswer {
  std::string id, url;
};

LibdiscidAnswer libdiscid(const MusicBrainzToc& toc) {
  const std::unique_ptr<DiscId, void (*)(DiscId*)> disc(discid_new(), discid_free);
  int offsets[100] = {toc.lead_out};
  for (std::size_t i = 0; i < toc.starts.size(); ++i)
    offsets[toc.first_track + static_cast<int>(i)] = toc.starts[i];
  if (!discid_put(disc.get(), toc.first_track, toc.last_track, offsets))
    return {"refused: " + std::string(discid_get_error_msg(disc.get())), ""};
  return {discid_get_id(disc.get()), discid_get_submission_url(disc.get())};
}

DiscToc toc_of(std::vector<TocEntry> tracks, std::int32_t lead_out) {
  return DiscToc{std::move(tracks), lead_out};
}

TEST(MusicBrainzId, IsLibdiscidsForEveryKindOfDisc) {
  const DiscToc discs[] = {
      toc_of({{1, 0, true}}, 150),
      toc_of({{1, 0, true}, {2, 15000, true}, {3, 31234, true}}, 45000),
      // Ninety-nine tracks, each digit of the hex text in use.
      [] {
        DiscToc toc;
        for (int n = 1; n <= 99; ++n) toc.tracks.push_back({n, (n - 1) * 3000 + n, true});
        toc.lead_out_sector = 99 * 3000 + 500;
        return toc;
      }(),
      // A data track first, counted; an enhanced CD's data track last, not counted.
      toc_of({{1, 0, false}, {2, 20000, true}, {3, 40000, true}}, 60000),
      toc_of({{1, 0, true}, {2, 20000, true}, {3, 51400, false}}, 90000),
      // Tracks that start at a number above 1.
      toc_of({{3, 0, true}, {4, 10000, true}}, 20000),
  };
  for (const DiscToc& disc : discs) {
    const MusicBrainzToc toc = musicbrainz_toc(disc);
    const LibdiscidAnswer expected = libdiscid(toc);
    EXPECT_EQ(musicbrainz_disc_id(toc), expected.id) << disc.tracks.size() << " tracks";
    // The site's address over HTTPS, where this libdiscid still writes http://.
    const std::string url = musicbrainz_lookup_url(toc);
    ASSERT_TRUE(url.starts_with("https://"));
    EXPECT_EQ(url.substr(url.find("://")), expected.url.substr(expected.url.find("://")))
        << disc.tracks.size() << " tracks";
  }
}

TEST(MusicBrainzId, CountsAnEnhancedCdsAudioUpToItsFirstSession) {
  const MusicBrainzToc enhanced =
      musicbrainz_toc(toc_of({{1, 0, true}, {2, 20000, true}, {3, 51400, false}}, 90000));
  EXPECT_EQ(enhanced.first_track, 1);
  EXPECT_EQ(enhanced.last_track, 2);
  EXPECT_EQ(enhanced.lead_out, 51400 - 11400 + 150);
  EXPECT_EQ(enhanced.starts, (std::vector<std::int32_t>{150, 20150}));
  const MusicBrainzToc data_first =
      musicbrainz_toc(toc_of({{1, 0, false}, {2, 20000, true}}, 60000));
  EXPECT_EQ(data_first.first_track, 1);
  EXPECT_EQ(data_first.last_track, 2);
  EXPECT_EQ(data_first.lead_out, 60150);
  // A data track with no room for a session gap before it ends the audio where it starts.
  EXPECT_EQ(musicbrainz_toc(toc_of({{1, 0, true}, {2, 9000, false}}, 20000)).lead_out, 9150);
}

}  // namespace
}  // namespace tunecut::cdclip
