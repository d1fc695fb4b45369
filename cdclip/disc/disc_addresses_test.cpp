// Image tracks laid on the disc: silent pregaps and postgaps, held pregaps, and the second
// session of an enhanced CD.
#include "cdclip/disc/disc_addresses.h"

#include <gtest/gtest.h>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// "number@start+length" for every track (a data track's number in brackets), then the
// lead-out; and where each copy begins in the image.
std::string describe(const DiscAddresses& disc) {
  std::string s;
  for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
    const TrackSpan& t = disc.tracks[i];
    const std::string number = std::to_string(t.number);
    s += (t.is_audio ? number : "[" + number + "]") + "@" + std::to_string(t.first_sector) + "+" +
         std::to_string(t.length_sectors) + " (image " + std::to_string(disc.image_first[i]) + ") ";
  }
  return s + "lead-out " + std::to_string(disc.lead_out_sector);
}

ImageTrack audio(int number, std::int64_t held_pregap, std::int64_t held,
                 std::int64_t silent_pregap = 0, std::int64_t silent_postgap = 0) {
  return {number, true, silent_pregap, held_pregap, held, silent_postgap, false};
}
ImageTrack data(int number, std::int64_t held_pregap, std::int64_t held, bool marked = false) {
  return {number, false, 0, held_pregap, held, 0, marked};
}

TEST(DiscAddresses, LaysTracksAsTheDiscHoldsThem) {
  const std::pair<std::vector<ImageTrack>, std::string> cases[] = {
      // A held pregap (INDEX 00) is copied with the track before it.
      {{audio(1, 0, 100), audio(2, 20, 200)},
       "1@0+120 (image 0) 2@120+200 (image 120) lead-out 320"},
      // Sectors before the first INDEX 01 are no track's, held or silent (hidden track one
      // audio, a PREGAP on track 1).
      {{audio(1, 32, 100), audio(2, 0, 50)},
       "1@32+100 (image 32) 2@132+50 (image 132) lead-out 182"},
      {{audio(1, 0, 100, 15220), audio(2, 0, 50)},
       "1@15220+100 (image 0) 2@15320+50 (image 100) lead-out 15370"},
      // PREGAP and POSTGAP silence moves what follows and is copied into no track.
      {{audio(1, 0, 100), audio(2, 10, 200, 45), audio(3, 0, 50)},
       "1@0+110 (image 0) 2@155+200 (image 110) 3@355+50 (image 310) lead-out 405"},
      {{audio(1, 0, 100, 0, 30), audio(2, 0, 50, 0, 20)},
       "1@0+100 (image 0) 2@130+50 (image 100) lead-out 200"},
      // Enhanced CDs: the data track 11400 sectors after the audio, whether the image holds
      // the gap (then no track's), part of it, or none; what follows the data counts.
      {{audio(1, 0, 100), data(2, 11400, 500)},
       "1@0+100 (image 0) [2]@11500+500 (image 11500) lead-out 12000"},
      {{audio(1, 0, 100), data(2, 150, 500)},
       "1@0+100 (image 0) [2]@11500+500 (image 250) lead-out 12000"},
      {{audio(1, 0, 100), data(2, 0, 500), data(3, 0, 70)},
       "1@0+100 (image 0) [2]@11500+500 (image 100) [3]@12000+70 (image 600) lead-out 12070"},
      // A data track before the audio, or between audio tracks, is in the one session.
      {{data(1, 0, 300), audio(2, 150, 100)},
       "[1]@0+450 (image 0) 2@450+100 (image 450) lead-out 550"},
      {{audio(1, 0, 100), data(2, 0, 300), audio(3, 0, 100)},
       "1@0+100 (image 0) [2]@100+300 (image 100) 3@400+100 (image 400) lead-out 500"},
      // A session the image marks opens after the gap, even on audio.
      {{audio(1, 0, 100), {2, true, 0, 0, 50, 0, true}},
       "1@0+100 (image 0) 2@11500+50 (image 100) lead-out 11550"},
  };
  for (const auto& [tracks, want] : cases) EXPECT_EQ(describe(place_on_disc(tracks)), want);
}

TEST(DiscAddresses, RefusesADiscTooLongForAnyImage) {
  for (const std::vector<ImageTrack>& tracks :
       {std::vector<ImageTrack>{audio(1, 0, 100, 2'000'000'000)},
        std::vector<ImageTrack>{audio(1, 0, 600'000'000), audio(2, 0, 600'000'000)},
        std::vector<ImageTrack>{audio(1, 0, -1)}}) {
    try {
      place_on_disc(tracks);
      ADD_FAILURE() << describe(place_on_disc(tracks));
    } catch (const CdclipFailure& f) {
      EXPECT_EQ(f.reason, "the disc image is too long for a disc");
    }
  }
}

}  // namespace
}  // namespace tunecut::cdclip
