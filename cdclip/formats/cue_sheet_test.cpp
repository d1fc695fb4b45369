// Cue sheets read into files, tracks and index points, and the sheets that are refused.
#include "cdclip/formats/cue_sheet.h"

#include <gtest/gtest.h>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// Feeds whole cue sheets, written as string literals, to read_cue_sheet under the name x.cue and
// compares what comes back. Sheets that are accepted are flattened by describe into one string per
// track, so a mismatch prints the tracks as text. Sheets that must fail go through refusal, which
// turns a CdclipFailure into its reason, or gives an empty string when nothing was thrown; an
// exception of another type passes through and fails the test. The tests share no state, since
// each call builds its own reader.
std::string refusal(const std::string& text) {
  try {
    read_cue_sheet(text, "x.cue");
  } catch (const CdclipFailure& f) {
    return f.reason;
  }
  return "";
}

// A track as "number mode file:sector [pregap file:sector]".
std::string describe(const CueTrack& t) {
  // The sector size is appended to the mode even where the mode already ends in one, so a data
  // track reads "1 MODE1/2352/2352 data" and a MODEx/2xxx track ends in /0. The expected strings
  // of three tests depend on this exact format.
  std::string s = std::to_string(t.number) + " " + t.mode + "/" + std::to_string(t.sector_bytes) +
                  (t.is_audio ? "" : " data") + " " + std::to_string(t.start.file) + ":" +
                  std::to_string(t.start.sector);
  // A track that the image left out prints no pregap, because the reader moves its INDEX 00 to
  // start and clears the pregap.
  if (t.pregap)
    s += " pregap " + std::to_string(t.pregap->file) + ":" + std::to_string(t.pregap->sector);
  return s;
}

TEST(CueSheet, ReadsFilesTracksAndIndexesAsTheSheetGivesThem) {
  // A sheet as rippers write them: a byte order mark, CR LF, REM and CD-TEXT lines, a data
  // track, track numbers that skip, a pregap whose INDEX 00 lies in the file before its
  // INDEX 01, PREGAP lines, unquoted names and keywords in any case.
  const std::string text =
      "\xEF\xBB\xBFREM GENRE Rock\r\n"
      "PERFORMER \"Someone\"\r\n"
      "FILE \"My Disc (1).bin\" BINARY\r\n"
      "  TRACK 01 MODE1/2352\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  track 05 audio\r\n"
      "    TITLE \"Five\"\r\n"
      "    PREGAP 00:02:00\r\n"
      "    INDEX 00 01:00:00\r\n"
      "    INDEX 01 01:02:10\r\n"
      "    INDEX 02 01:03:00\r\n"
      "  TRACK 06 AUDIO\r\n"
      "    INDEX 00 02:00:00\r\n"
      "\tfile other.wav   wave  \n"
      "    INDEX 01 00:00:00\n"
      "    POSTGAP 00:01:00\n"
      "FILE sub/x y.flac WAVE\r"
      "  TRACK 99 AUDIO\r"
      "    INDEX 01 00:00:74\r";
  // The text mixes CR LF, LF and lone CR on purpose: the reader ends a line at either character
  // and takes CR LF as one break.
  const CueSheet sheet = read_cue_sheet(text, "x.cue");
  // An assertion that stops the test, because the lines below index files 0 to 2.
  ASSERT_EQ(sheet.files.size(), 3u);
  EXPECT_EQ(sheet.files[0].name, "My Disc (1).bin");
  EXPECT_EQ(sheet.files[0].type, "BINARY");
  // Blanks around the line's value are trimmed first, then an unquoted name ends at the last blank
  // left. So the blanks after "wave" do no harm here, and "sub/x y.flac" below keeps the blank
  // inside it.
  EXPECT_EQ(sheet.files[1].name, "other.wav");
  EXPECT_EQ(sheet.files[1].type, "WAVE");
  EXPECT_EQ(sheet.files[2].name, "sub/x y.flac");
  std::vector<std::string> tracks;
  for (const CueTrack& t : sheet.tracks) tracks.push_back(describe(t));
  // Times become sectors at 75 a second: 01:02:10 is 62 * 75 + 10 = 4660, and 01:00:00 is 4500.
  // Track 6 has its INDEX 00 at 0:9000 and its INDEX 01 at 1:0, which is accepted because
  // positions compare by file first and by sector second. INDEX 02 of track 5 is checked for order
  // but leaves no trace in the result.
  EXPECT_EQ(tracks, (std::vector<std::string>{
                        "1 MODE1/2352/2352 data 0:0",
                        "5 AUDIO/2352 0:4660 pregap 0:4500",
                        "6 AUDIO/2352 1:0 pregap 0:9000",
                        "99 AUDIO/2352 2:74",
                    }));
}

TEST(CueSheet, ReadsGapsSessionsAndWhatEacWrites) {
  // PREGAP and POSTGAP silence, REM SESSION, the file type WAV, and EAC's MODEx/2xxx data
  // track that it did not copy: no INDEX 01, its INDEX 00 in the last file.
  const std::string text =
      "REM SESSION 01\n"
      "FILE \"Album\\01.wav\" WAV\n"
      "  TRACK 01 AUDIO\n"
      "    PREGAP 03:22:70\n"
      "    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n"
      "    PREGAP 00:00:45\n"
      "    INDEX 01 02:00:00\n"
      "    POSTGAP 00:02:00\n"
      "REM SESSION 02\n"
      "  TRACK 03 MODE1/2352\n"
      "    INDEX 01 03:00:00\n"
      "  TRACK 04 MODEx/2xxx\n"
      "    INDEX 00 04:00:00\n";
  const CueSheet sheet = read_cue_sheet(text, "x.cue");
  ASSERT_EQ(sheet.files.size(), 1u);
  EXPECT_EQ(sheet.files[0].name, "Album\\01.wav");
  // The sheet says WAV; the reader stores the one spelling WAVE for both.
  EXPECT_EQ(sheet.files[0].type, "WAVE");
  ASSERT_EQ(sheet.tracks.size(), 4u);
  std::vector<std::string> tracks;
  for (const CueTrack& t : sheet.tracks)
    tracks.push_back(describe(t) + " gaps " + std::to_string(t.silent_pregap) + "/" +
                     std::to_string(t.silent_postgap) + (t.opens_session ? " session" : "") +
                     (t.left_out ? " left out" : ""));
  // PREGAP 03:22:70 is (3 * 60 + 22) * 75 + 70 = 15220 sectors; it is kept apart and does not
  // shift start. REM SESSION 01 marks nothing, as only 2 and above count, and REM SESSION 02 marks
  // just the next track, so track 4 carries no mark. Track 4 starts at its INDEX 00, 4 * 60 * 75 =
  // 18000.
  EXPECT_EQ(tracks, (std::vector<std::string>{
                        "1 AUDIO/2352 0:0 gaps 15220/0",
                        "2 AUDIO/2352 0:9000 gaps 45/150",
                        "3 MODE1/2352/2352 data 0:13500 gaps 0/0 session",
                        "4 MODEX/2XXX/0 data 0:18000 gaps 0/0 left out",
                    }));
}

TEST(CueSheet, ReadsDataTracksThatNoFileHolds) {
  // A data track before the first file, and one opening a second session after the audio.
  const std::string text =
      "REM GENRE Rock\n"
      "REM DATA TRACK 01 00:06:20\n"
      "REM DATA is no track\n"
      "FILE \"TRACK02.wav\" WAVE\n"
      "  TRACK 02 AUDIO\n"
      "    PREGAP 00:00:30\n"
      "    INDEX 01 00:00:00\n"
      "REM SESSION 02\n"
      "rem data track 03 00:04:00\n";
  const CueSheet sheet = read_cue_sheet(text, "x.cue");
  std::vector<std::string> tracks;
  for (const CueTrack& t : sheet.tracks)
    tracks.push_back(describe(t) + " absent " + std::to_string(t.absent_sectors) +
                     (t.opens_session ? " session" : ""));
  // The lengths are 6 * 75 + 20 = 470 and 4 * 75 = 300 sectors. A track in no file starts at the
  // last index read, here 0:0 for track 3; track 1 comes before any file or index and falls back
  // to file 0, sector 0. The sector size stays 0, and the session mark reaches a REM DATA TRACK
  // just as it would a TRACK line.
  EXPECT_EQ(tracks, (std::vector<std::string>{
                        "1 DATA/0 data 0:0 absent 470",
                        "2 AUDIO/2352 0:0 absent 0",
                        "3 DATA/0 data 0:0 absent 300 session",
                    }));
  // Neither is a remark of the disc.
  EXPECT_EQ(sheet.metadata.remarks,
            (std::vector<std::pair<std::string, std::string>>{{"GENRE", "Rock"}}));
}

TEST(CueSheet, RefusesWhatItCannotFollowWithTheLine) {
  const std::string track1 = "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  // Messages are compared whole, line number included. Faults of the sheet as a whole (no tracks,
  // no data file) and a missing INDEX 01 carry no line, since they are found only when the sheet
  // or the track has ended. The two sheets with a NUL pass an explicit length, because a string
  // built from the bare literal would stop at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"this is no cue sheet\n", "the cue sheet x.cue holds no tracks"},
      {"", "the cue sheet x.cue holds no tracks"},
      {"FILE \"a.bin\" BINARY\n", "the cue sheet x.cue holds no tracks"},
      {"TRACK 01 AUDIO\n", "the cue sheet x.cue, line 1: TRACK before any FILE"},
      {"FILE \"a.bin BINARY\n", "the cue sheet x.cue, line 1: the file name has no closing quote"},
      {"FILE \"a.bin\"\n",
       "the cue sheet x.cue, line 1: FILE \"a.bin\" gives no file type (BINARY, MOTOROLA, "
       "WAVE...)"},
      {"FILE a.bin\n",
       "the cue sheet x.cue, line 1: FILE \"a.bin\" gives no file type (BINARY, MOTOROLA, "
       "WAVE...)"},
      {"FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n",
       "the cue sheet x.cue, line 2: INDEX before any TRACK"},
      {track1 + "  TRACK 00 AUDIO\n",
       "the cue sheet x.cue, line 4: the track number '00' is not one from 1 to 99"},
      {track1 + "  TRACK 100 AUDIO\n",
       "the cue sheet x.cue, line 4: the track number '100' is not one from 1 to 99"},
      {track1 + "  TRACK 01 AUDIO\n", "the cue sheet x.cue, line 4: track 1 follows track 1"},
      {"FILE a BINARY\n TRACK 03 AUDIO\n INDEX 01 00:00:00\n TRACK 02 AUDIO\n",
       "the cue sheet x.cue, line 4: track 2 follows track 3"},
      {track1 + "  TRACK 02 CDG\n",
       "the cue sheet x.cue, line 4: track 2 is CDG (audio with subchannel data), which cdclip "
       "does not read"},
      {track1 + "  TRACK 02 MODE3/2352\n",
       "the cue sheet x.cue, line 4: track 2 has the unknown mode 'MODE3/2352'"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 00 00:01:00\n",
       "the cue sheet x.cue: track 2 has no INDEX 01"},
      {track1 + "  TRACK 02 AUDIO\n  TRACK 03 AUDIO\n",
       "the cue sheet x.cue: track 2 has no INDEX 01"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 01 00:60:00\n",
       "the cue sheet x.cue, line 5: '00:60:00' is no time mm:ss:ff"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 01 00:01:75\n",
       "the cue sheet x.cue, line 5: '00:01:75' is no time mm:ss:ff"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 01 1:2\n",
       "the cue sheet x.cue, line 5: '1:2' is no time mm:ss:ff"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 1x 00:01:00\n",
       "the cue sheet x.cue, line 5: the index number '1x' is not one from 0 to 99"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 02 00:01:00\n",
       "the cue sheet x.cue, line 5: INDEX 02 before INDEX 01"},
      {track1 + "  TRACK 02 AUDIO\n  INDEX 01 00:01:00\n  INDEX 00 00:02:00\n",
       "the cue sheet x.cue, line 6: INDEX 00 follows INDEX 01"},
      {"FILE a BINARY\n TRACK 01 AUDIO\n INDEX 01 00:05:00\n TRACK 02 AUDIO\n INDEX 01 00:04:00\n",
       "the cue sheet x.cue, line 5: INDEX 01 00:04:00 lies before the index above it"},
      {track1 + "  TRACK 02 AUDIO\n  PREGAP 2s\n",
       "the cue sheet x.cue, line 5: '2s' is no time mm:ss:ff"},
      // Only a data track at the end may go without INDEX 01, and only with its INDEX 00.
      {track1 + "  TRACK 02 MODEx/2xxx\n  INDEX 00 00:01:00\n  TRACK 03 AUDIO\n",
       "the cue sheet x.cue: track 2 has no INDEX 01"},
      {track1 + "  TRACK 02 MODEx/2xxx\n", "the cue sheet x.cue: track 2 has no INDEX 01"},
      // A data track in no file: its length, in the order of the tracks, and no index.
      {track1 + "REM DATA TRACK 02 1:2\n",
       "the cue sheet x.cue, line 4: REM DATA TRACK gives no length mm:ss:ff of data track 2"},
      {track1 + "REM DATA TRACK 02 00:01:00 MODE1\n",
       "the cue sheet x.cue, line 4: REM DATA TRACK gives no length mm:ss:ff of data track 2"},
      {track1 + "REM DATA TRACK 02 00:00:00\n",
       "the cue sheet x.cue, line 4: data track 2 has no sectors"},
      {track1 + "REM DATA TRACK 01 00:01:00\n",
       "the cue sheet x.cue, line 4: track 1 follows track 1"},
      {track1 + "REM DATA TRACK 02 00:01:00\n    INDEX 01 00:02:00\n",
       "the cue sheet x.cue, line 5: INDEX before any TRACK"},
      {"REM DATA TRACK 01 00:01:00\n  TRACK 02 AUDIO\n",
       "the cue sheet x.cue, line 2: TRACK before any FILE"},
      {"REM DATA TRACK 01 00:01:00\n", "the cue sheet x.cue names no data file"},
      // A NUL would cut the name short; the message shows no NUL of its own.
      {std::string("FILE \"a.bin\0other.bin\" BINARY\n", 30) + "  TRACK 01 AUDIO\n",
       "the cue sheet x.cue, line 1: the line holds a NUL byte"},
      {track1 + std::string("  TRACK 02 AUDIO\n  INDEX 01 00:01:00\0\n", 38),
       "the cue sheet x.cue, line 5: the line holds a NUL byte"},
  };
  // A sheet that is wrongly accepted gives an empty string here, which equals none of the reasons;
  // the sheet itself is printed with the mismatch.
  for (const auto& [text, reason] : cases) EXPECT_EQ(refusal(text), reason) << text;
}

TEST(CueSheet, KeepsTheDiscsMetadataAndLeavesOutMalformedNumbers) {
  const CueSheet sheet = read_cue_sheet(
      "REM GENRE \"Art Rock\"\nREM DATE 1999\nREM DISCID 11000b03\nREM COMMENT\n"
      "CATALOG 0652637280326\ntitle \"An Album\"\nPERFORMER The Band\nSONGWRITER \"Writer\n"
      "FILE \"d.bin\" BINARY\n"
      "  TRACK 01 AUDIO\n    TITLE \"One \"\n    ISRC gbafl0700213\n    FLAGS DCP PRE 4CH\n"
      "    REM NOT THE DISC'S\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    PERFORMER \"\"\n    ISRC GBAFL070021\n    FLAGS SCMS\n"
      "    INDEX 01 00:02:00\n"
      "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n",
      "x.cue");
  // The reference stays valid because sheet lives to the end of the test.
  const DiscMetadata& m = sheet.metadata;
  EXPECT_EQ(m.catalog, "0652637280326");
  EXPECT_EQ(m.title, "An Album");
  EXPECT_EQ(m.performer, "The Band");
  EXPECT_EQ(m.songwriter, "Writer");  // a quote left open runs to the line's end
  const std::vector<std::pair<std::string, std::string>> remarks = {{"GENRE", "Art Rock"},
                                                                    {"DATE", "1999"}};
  // DISCID is skipped by name, COMMENT has no value, and the remark under track 1 comes after the
  // first track, so two of the five remain.
  EXPECT_EQ(m.remarks, remarks);
  // An entry is made when a text or FLAGS line, or a well-formed ISRC, is read within a track.
  // Track 2 therefore has one although its performer is empty.
  ASSERT_EQ(m.tracks.size(), 2u);  // track 3 says nothing of itself
  const TrackMetadata& one = m.tracks.at(1);
  // Quotes protect the blank at the end; only blanks outside them are trimmed.
  EXPECT_EQ(one.title, "One ");
  // Written in lower case in the sheet and stored in upper case.
  EXPECT_EQ(one.isrc, "GBAFL0700213");
  // Flags may come in any order, and an unknown one such as 4CH is passed over.
  EXPECT_TRUE(one.pre_emphasis && one.copy_permitted);
  const TrackMetadata& two = m.tracks.at(2);
  EXPECT_EQ(two.isrc, "");  // 11 characters
  EXPECT_FALSE(two.pre_emphasis || two.copy_permitted);
  // A catalog number of other than 13 digits is none.
  for (const char* catalog : {"065263728032", "06526372803261", "065263728032X"})
    EXPECT_EQ(read_cue_sheet(std::string("CATALOG ") + catalog +
                                 "\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                             "x.cue")
                  .metadata.catalog,
              "")
        << catalog;
}

}  // namespace
}  // namespace tunecut::cdclip
