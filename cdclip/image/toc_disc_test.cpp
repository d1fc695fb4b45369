// TOC files laid out over files of given sizes: what each track's copy holds, and the
// tracks that the files do not hold whole, with the reason.
#include "cdclip/image/toc_disc.h"

#include <gtest/gtest.h>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// Every FILE of the TOC file reads the opened file 0 of `bytes` bytes.
TocLayout layout_of(const std::string& text, std::uint64_t bytes, const std::string& damage = "") {
  // Parses under the same name that the layout gets, so a reason from either step names x.toc.
  const TocFile toc = read_toc_file(text, "x.toc");
  std::vector<std::vector<TocSourceFile>> files;
  for (const TocTrack& track : toc.tracks) {
    // The layout looks up a source's file by its index, so a source that reads no audio file still
    // needs its entry here.
    auto& of_track = files.emplace_back();
    for (const TocSource& source : track.sources) {
      TocSourceFile& file = of_track.emplace_back();
      // A SILENCE, ZERO or DATAFILE keeps the defaults, file -1 and not opened. For a DATAFILE
      // without a length, the layout then refuses the TOC file.
      if (source.kind != TocSourceKind::audio_file) continue;
      file = {0, "a.bin", bytes, true, damage};
    }
  }
  return lay_out_toc(toc, files, "x.toc");
}

// Writes each piece as its start and length in sectors, so "@18+20" is 20 sectors from sector 18
// of the file. The divisions round down, so a part of a sector does not show.
std::string pieces_of(const TocTrackLayout& track) {
  std::string out;
  for (const TocPiece& p : track.pieces)
    out += (out.empty() ? "" : " ") +
           (p.file < 0 ? "zeros" : "@" + std::to_string(p.at / bytes_per_sector)) + "+" +
           std::to_string(p.bytes / bytes_per_sector);
  return out;
}

TEST(TocDisc, CopiesEachTrackWithTheNextPregapThatTheFilesHold) {
  const TocLayout layout = layout_of(
      "CD_DA\n"
      "TRACK AUDIO\nFILE \"a.bin\" 0 00:00:10\nSILENCE 00:00:02\nFILE \"a.bin\" 00:00:10 00:00:08\n"
      "TRACK AUDIO\nFILE \"a.bin\" 00:00:18 00:00:20\nSILENCE 00:00:03\n"
      "FILE \"a.bin\" 00:00:38 00:00:05\nSTART 00:00:22\n"
      "TRACK AUDIO\nFILE \"a.bin\" 00:00:43\n",
      sector_bytes(50));
  ASSERT_EQ(layout.tracks.size(), 3u);
  // Track 1 takes the 20 sectors of track 2's pregap that the file holds, not its silence.
  EXPECT_EQ(pieces_of(layout.tracks[0]), "@0+10 zeros+2 @10+8 @18+20");
  // Its own 10 + 2 + 8 sectors, then the 20 held ones of the next pregap.
  EXPECT_EQ(layout.tracks[0].span.length_sectors, 40);
  // Track 2's index 1 is 2 sectors into its silence.
  EXPECT_EQ(layout.tracks[1].span.first_sector, 42);
  // START 22 falls in the silence at sectors 20 to 23 of the track, which leaves one sector of
  // zeros before the last 5 of the file.
  EXPECT_EQ(pieces_of(layout.tracks[1]), "zeros+1 @38+5");
  // With no length given, the source runs to the file's end: 50 - 43 sectors.
  EXPECT_EQ(pieces_of(layout.tracks[2]), "@43+7");
  // The sum of the tracks' data, 20 + 28 + 7 sectors, pregaps and silence counted.
  EXPECT_EQ(layout.lead_out_sector, 55);
  for (const TocTrackLayout& track : layout.tracks) EXPECT_EQ(track.missing, "");
}

TEST(TocDisc, SaysWhichTracksTheFilesDoNotHoldWhole) {
  // Tracks 1 and 2 need sectors 0 to 20 of the file and track 3 takes the rest, so the file's size
  // alone decides which are whole. At 15 sectors track 2 starts inside the file and track 3 past
  // its end.
  const std::string three =
      "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:10\nTRACK AUDIO\nFILE \"a.bin\" 00:00:10 "
      "00:00:10\nTRACK AUDIO\nFILE \"a.bin\" 00:00:20\n";
  // The damage is reported only for a source that reaches the file's end, here track 3. In the
  // case of 600 samples, at 4 bytes each, 2400 bytes are one sector of 2352 and 48 over.
  const struct {
    const char* what;
    std::string toc;
    std::uint64_t bytes;
    std::string damage;
    std::vector<std::string> missing;  // of every track
  } cases[] = {
      {"a file cut inside track 2",
       three,
       sector_bytes(15),
       "",
       {"", "the image ends inside track 2 (a.bin holds 35280 bytes)",
        "the image ends before track 3 (a.bin holds 35280 bytes)"}},
      {"a file cut where track 3 begins",
       three,
       sector_bytes(20),
       "",
       {"", "", "the image ends before track 3 (a.bin holds 47040 bytes)"}},
      {"a WAVE file that holds less than its header says",
       three,
       sector_bytes(25),
       "cut short",
       {"", "", "the image ends inside track 3 (cut short)"}},
      {"a last track that ends inside a sector",
       three,
       sector_bytes(25) + 1000,
       "",
       {"", "", "the image ends inside track 3 (its data ends 1000 bytes into a sector)"}},
      {"a track of samples that are not whole sectors",
       "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 600\nTRACK AUDIO\nFILE \"a.bin\" 00:00:01 00:00:09\n",
       sector_bytes(10),
       "",
       {"the image ends inside track 1 (its data ends 48 bytes into a sector)", ""}},
      {"audio with sub-channel data",
       "CD_DA\nTRACK AUDIO RW_RAW\nFILE \"a.bin\" 0 00:00:10\n",
       sector_bytes(10),
       "",
       {"track 1 holds sub-channel data with its audio, which cdclip does not read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TocLayout layout = layout_of(c.toc, c.bytes, c.damage);
    std::vector<std::string> missing;
    for (const TocTrackLayout& track : layout.tracks) missing.push_back(track.missing);
    // Comparing the whole list also proves that the other tracks count as whole.
    EXPECT_EQ(missing, c.missing);
  }
}

TEST(TocDisc, RefusesAStartOrIndexPastItsTrackAndADataFileOfNoLength) {
  // START 11 exceeds the track's 10 sectors. INDEX counts from index 1, so 2 + 8 reaches the end,
  // which is already too far.
  const std::string cases[] = {
      "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:10\nSTART 00:00:11\n",
      "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:10\nSTART 00:00:02\nINDEX 00:00:08\n",
      "CD_ROM\nTRACK MODE1\nDATAFILE \"d.iso\"\n",
  };
  for (const std::string& text : cases) {
    try {
      layout_of(text, sector_bytes(10));
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << text << ": laid out";
    } catch (const CdclipFailure& f) {
      EXPECT_TRUE(f.reason.starts_with("the TOC file x.toc")) << f.reason;
    }
  }
}

}  // namespace
}  // namespace tunecut::cdclip
