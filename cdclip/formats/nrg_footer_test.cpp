// The NRG footer check on images that libcdio reads well and on footers that would
// mislead it: offsets outside the file, chunks past the footer, no tracks, CD-TEXT its
// parser refuses, tracks that run past the data or over sectors the footer maps nowhere.
#include "cdclip/formats/nrg_footer.h"

#include <gtest/gtest.h>

#include "testing/cdclip/nrg_image.h"

namespace tunecut::cdclip {
namespace {

using namespace nrg_test;

// The check as cdclip makes it: on the file, whose last bytes it reads itself.
std::optional<std::string> fault_of(const std::string& file) {
  const auto bytes = image_bytes_in_memory("image.nrg", {file.begin(), file.end()});
  return nrg_footer_fault(*bytes);
}

TEST(NrgFooter, ImagesThatLibcdioReadsRightPass) {
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"no NRG signature", std::string(5000, 'x')},
      {"a cue sheet's text", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
      {"track at once, 64-bit", track_at_once_image(80)},
      {"track at once, 32-bit", track_at_once_image(80, false)},
      {"disc at once, three tracks", disc_at_once_image({80, 95, 77})},
      {"unknown chunks are skipped",
       image(audio(1, 10), chunk("ETNF", track_at_once_entry(0, sector_bytes(10), audio_mode, 0)) +
                               chunk("ABCD", "xyz") + chunk("SINF", be32(1)))},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.file), std::nullopt) << c.what;
}

TEST(NrgFooter, FootersThatWouldMisleadLibcdioAreRefused) {
  const std::string data = audio(1, 10);
  const std::string one_track =
      chunk("ETNF", track_at_once_entry(0, sector_bytes(10), audio_mode, 0));
  std::string many;
  for (std::uint32_t t = 0; t < 100; ++t)
    many += track_at_once_entry(t * 2352, 2352, audio_mode, t);
  const std::string two_tracks_gap =
      chunk("ETNF", track_at_once_entry(0, sector_bytes(5), audio_mode, 0) +
                        track_at_once_entry(sector_bytes(5), sector_bytes(5), audio_mode, 5));
  const struct {
    const char* what;
    std::string file, fault;
  } cases[] = {
      {"shorter than the signature", "NER5", "holds only 4 bytes"},
      // The crash as it was reported: 20 bytes, a CD-TEXT or cue chunk and a footer.
      {"20 bytes of CD-TEXT", "CDTX" + be32(0) + "NER5" + be64(0),
       "has an NRG CD-TEXT chunk of 0 bytes, not whole packs"},
      {"20 bytes of a cue table", "CUEX" + be32(0) + "NER5" + be64(0),
       "has an NRG CUEX chunk of a wrong size"},
      {"CD-TEXT that its parser refuses",
       image("", chunk("CDTX", std::string(18, '\x8f')) + one_track),
       "has NRG CD-TEXT that cannot be read"},
      {"footer after the end", data + "NER5" + be64(1 << 30),
       "has an NRG footer that does not start within its last 4096 bytes"},
      {"footer too long", std::string(5000, '\0') + "NERO" + be32(0),
       "has an NRG footer that does not start within its last 4096 bytes"},
      {"chunk past the footer", data + "ETNF" + be32(400) + "NER5" + be64(data.size()),
       "has an NRG chunk ETNF of 400 bytes, longer than the rest of its footer"},
      {"header cut short", data + "NER5" + be64(data.size() + 8),
       "has an NRG footer that ends inside a chunk's header"},
      {"no tracks", image(data, chunk("MTYP", be32(1))), "has an NRG footer without tracks"},
      {"two track tables", image(data, one_track + one_track),
       "has a second NRG track table (ETNF)"},
      {"more than 99 tracks", image(data, chunk("ETNF", many)),
       "has more than 99 tracks in its NRG footer"},
      {"unknown mode", image(data, chunk("ETNF", track_at_once_entry(0, sector_bytes(10), 9, 0))),
       "has an NRG track 1 of an unknown mode (9)"},
      {"track past the data",
       image(data, chunk("ETNF", track_at_once_entry(0, sector_bytes(11), audio_mode, 0))),
       "ends inside NRG track 1 (its NRG footer maps it past the data)"},
      {"offset not whole sectors",
       image(data, chunk("ETNF", track_at_once_entry(4, sector_bytes(5), audio_mode, 0))),
       "has an NRG track 1 whose length or offset is not whole sectors"},
      {"a gap read as silence", image(data, two_tracks_gap),
       "has an NRG track 1 whose last 150 sectors its NRG footer maps to no data"},
      {"disc at once past the data",
       image(audio(1, 10), chunk("CUEX", cue_entry(0, 0, -150) + cue_entry(1, 0, -150) +
                                             cue_entry(1, 1, 0) + cue_entry(0xaa, 1, 10)) +
                               disc_at_once_table(1)),
       "ends inside NRG track 1 (its NRG footer maps it past the data)"},
      {"disc-at-once table too short",
       image(data, one_track + chunk("DAOX", std::string(30, '\0'))),
       "has an NRG DAOX chunk too short for its 1 tracks"},
      {"a sector no CD holds",
       image(data, chunk("ETNF", track_at_once_entry(0, sector_bytes(10), audio_mode, 0x7fffffff))),
       "has an NRG track 1 whose length or offset is not whole sectors"},
      {"a signature in the footer", image(data, chunk("NER5", "")),
       "has an NRG signature inside its footer"},
      {"SINF of a wrong size", image(data, one_track + chunk("SINF", "")),
       "has an NRG SINF chunk of 0 bytes, not 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.file).value_or("(passes)"), c.fault) << c.what;
}

}  // namespace
}  // namespace tunecut::cdclip
