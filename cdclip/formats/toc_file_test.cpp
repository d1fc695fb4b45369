// TOC files read in cdrdao's grammar: the header, each track's flags and sources in bytes,
// its pregap and indexes, CD-TEXT kept, and what is refused with its line.
#include "cdclip/formats/toc_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// Feeds TOC text to read_toc_file and compares what comes back with expected values. A TocSource
// is turned into a one-line string and a track's strings are gathered in order, so a single
// comparison checks the kinds, file names, byte counts and order of its sources. Refused texts sit
// in a table, where the caught failure is searched for its reason and line. The checks of name
// endings stand apart and parse nothing.
std::string describe(const TocSource& s) {
  // Indexed by the enum's value, so these names must keep the order of TocSourceKind.
  const char* kinds[] = {"file", "silence", "data", "zero"};
  std::string out = kinds[static_cast<int>(s.kind)];
  if (!s.file.empty()) out += " " + s.file;
  if (s.swap) out += " swap";
  if (s.offset_bytes) out += " #" + std::to_string(s.offset_bytes);
  if (s.kind == TocSourceKind::audio_file) out += " @" + std::to_string(s.start_bytes);
  // "+rest" means that no length is set; a stored length of 0 would print as "+0" and fail the
  // comparison.
  return out + " +" + (s.length_bytes ? std::to_string(*s.length_bytes) : "rest");
}

std::vector<std::string> sources_of(const TocTrack& track) {
  std::vector<std::string> out;
  for (const TocSource& s : track.sources) out.push_back(describe(s));
  return out;
}

TEST(TocFile, GivesEachTrackItsSourcesInBytes) {
  const std::string toc =
      "CD_DA\n"
      "// a comment: FILE \"no.bin\" 0\n"
      "TRACK AUDIO\n"
      "FILE \"disc.bin\" 00:00:00 00:02:00\n"
      "TRACK AUDIO\n"
      "SILENCE 00:01:00\n"
      "AUDIOFILE \"a b.wav\" 588 1176 // samples\n"
      "START\n"
      "TRACK MODE1 RW_RAW\n"
      "DATAFILE \"data.iso\"\n"
      "TRACK MODE2_FORM_MIX\n"
      "ZERO MODE2_FORM_MIX 00:02:00\n"
      "DATAFILE \"d\\\"2\" #16 4672\n"
      "START 00:02:00\n"
      "TRACK AUDIO\n"
      "PREGAP 00:00:10\n"
      "FILE \"disc.bin\" SWAP #44 01:00:00 0\n"
      "INDEX 00:00:05 INDEX 00:01:00\n";
  const TocFile file = read_toc_file(toc, "x.toc");
  // Stops the test here on a wrong count, since the lines below index the tracks directly.
  ASSERT_EQ(file.tracks.size(), 5u);
  // 00:02:00 is 2 seconds of 75 sectors: 150 * 2352 = 352800 bytes.
  EXPECT_EQ(sources_of(file.tracks[0]), (std::vector<std::string>{"file disc.bin @0 +352800"}));
  // Bare numbers in an audio track count samples of 4 bytes: 588 * 4 = 2352 and 1176 * 4 = 4704.
  EXPECT_EQ(sources_of(file.tracks[1]),
            (std::vector<std::string>{"silence +176400", "file a b.wav @2352 +4704"}));
  EXPECT_EQ(file.tracks[1].pregap_sources, 2u);  // START without a time: all before it
  EXPECT_EQ(sources_of(file.tracks[2]), (std::vector<std::string>{"data data.iso +rest"}));
  EXPECT_FALSE(file.tracks[2].is_audio);
  EXPECT_EQ(file.tracks[2].block_bytes, 2048 + 96);  // with its sub-channel data
  // ZERO's 150 sectors are counted at 2336 bytes each, giving 350400, while DATAFILE's bare 4672
  // is already in bytes.
  EXPECT_EQ(sources_of(file.tracks[3]),
            (std::vector<std::string>{"zero +350400", "data d\"2 #16 +4672"}));
  EXPECT_EQ(file.tracks[3].block_bytes, 2336);
  EXPECT_EQ(file.tracks[3].pregap_bytes, 150u * 2336);
  // PREGAP's 10 sectors give 23520 bytes. 01:00:00 is 4500 sectors, 10584000 bytes, and the #44 is
  // kept apart from that start rather than added to it. The length of 0 reads as the rest of the
  // file.
  EXPECT_EQ(sources_of(file.tracks[4]),
            (std::vector<std::string>{"silence +23520", "file disc.bin swap #44 @10584000 +rest"}));
  // PREGAP does two things: it adds the silence source above and sets where index 1 begins.
  EXPECT_EQ(file.tracks[4].pregap_bytes, 23520u);
  // Counted in sectors from index 1, so the 10 sectors of pregap are not added: 00:00:05 stays 5
  // and 00:01:00 is 75.
  EXPECT_EQ(file.tracks[4].indexes, (std::vector<std::int32_t>{5, 75}));
}

TEST(TocFile, ReadsTheHeaderFlagsAndKeepsCdText) {
  // As cdrdao read-toc writes them: braces and "//" inside CD-TEXT strings are text.
  const std::string toc =
      "CD_ROM_XA\n"
      "CATALOG \"0652637280326\"\n"
      "CD_TEXT {\n"
      "  LANGUAGE_MAP {\n    0: 9\n  }\n"
      "  LANGUAGE 0 {\n    TITLE \"A {B} // C\"\n"
      "    SIZE_INFO { 1,  1, 20,  0, 16,  3}\n  }\n}\n"
      "\n// Track 1\n"
      "TRACK AUDIO\nCOPY\nPRE_EMPHASIS\nFOUR_CHANNEL_AUDIO\nISRC \"GBAFL0700213\"\n"
      "CD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"OVERGLAZED\"\n    PERFORMER \"\"\n  }\n}\n"
      "FILE \"data.wav\" 0 02:14:51\n"
      "TRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nFILE \"data.wav\" 02:14:51\n";
  const TocFile file = read_toc_file(toc, "x.toc");
  EXPECT_EQ(file.disc_type, "CD_ROM_XA");
  EXPECT_EQ(file.catalog, "0652637280326");
  // Searched with its quotes because the block is kept unparsed; a brace or "//" taken as syntax
  // inside the string would have cut it short.
  EXPECT_NE(file.cd_text.find("\"A {B} // C\""), std::string::npos) << file.cd_text;
  ASSERT_EQ(file.tracks.size(), 2u);
  const TocTrack& one = file.tracks[0];
  EXPECT_TRUE(one.copy_permitted && one.pre_emphasis);
  EXPECT_EQ(one.audio_channels, 4);
  EXPECT_EQ(one.isrc, "GBAFL0700213");
  EXPECT_NE(one.cd_text.find("\"OVERGLAZED\""), std::string::npos) << one.cd_text;
  // 02:14:51 is 134 * 75 + 51 = 10101 sectors, times 2352 bytes.
  EXPECT_EQ(sources_of(one), (std::vector<std::string>{"file data.wav @0 +23757552"}));
  const TocTrack& two = file.tracks[1];
  // The NO forms clear the flags, and nothing set on the first track carries over to the second.
  EXPECT_FALSE(two.copy_permitted || two.pre_emphasis);
  EXPECT_EQ(two.audio_channels, 2);
  EXPECT_FALSE(two.pregap_bytes || two.pregap_sources);
}

TEST(TocFile, RefusesWhatItCannotFollowWithTheLine) {
  const std::string track = "CD_DA\nTRACK AUDIO\n";
  // A fault found late is still reported where it began: a track without sources at its own TRACK
  // line, an open CD_TEXT block at its first line. The last case gives its length, 34, because the
  // text holds a NUL that would otherwise end the string early.
  const struct {
    std::string text, reason;
  } cases[] = {
      {track + "FILE \"a.bin\" 1:2\n", "line 3: FILE without the start of its part"},
      {track + "FILE a.bin 0\n", "line 3: FILE without its string in double quotes"},
      {track + "FILE \"a.bin 0\n", "line 3: a string is not closed"},
      {track + "FILE \"a\\\n.bin\" 0\n", "line 3: a string is not closed"},
      {track + "FILE \"a\\033[2J.bin\" 0\n", "line 3: FILE names a file with a control character"},
      {track + "SILENCE \x1b[2J\n", "line 3: SILENCE without its length"},
      {track + "\x1b[2J\n", "line 3: \"?[2J\" is no statement cdclip knows"},
      {track + "SILENCE 00:60:00\n", "line 3: SILENCE without its length"},
      {track + "FIFO \"f\" 100\n", "line 3: FIFO: cdclip reads regular files only"},
      {track + "file \"a.bin\" 0\n", "line 3: \"file\" is no statement cdclip knows"},
      {track + "FILE \"a.bin\" 0\nPREGAP 00:00:02\n", "line 4: PREGAP after the track's data"},
      {track + "FILE \"a.bin\" 0\nSTART 00:00:01\nSTART\n", "line 5: a second START"},
      {track + "FILE \"a.bin\" 0\nINDEX 00:00:02\nINDEX 00:00:01\n",
       "line 5: an INDEX that does not come after"},
      {"CD_DA\nTRACK AUDIO\nTRACK AUDIO\nFILE \"a.bin\" 0\n", "line 2: a TRACK without FILE"},
      {"CD_DA\nTRACK MODE3\nFILE \"a.bin\" 0\n", "line 2: TRACK without a track mode"},
      {"CD_DA\nCATALOG \"123\"\n", "line 2: the CATALOG number is not 13 digits"},
      {"CD_DA\nCD_TEXT {\n LANGUAGE 0 {\n", "line 2: the CD_TEXT block is not closed"},
      {"FILE \"a.bin\" 0\n", "line 1: \"FILE\" where a TRACK should begin"},
      {"CD_DA\n// nothing\n", "holds no tracks"},
      {std::string("CD_DA\nTRACK AUDIO\nFILE \"a\0.bin\" 0\n", 34), "is not a text file"},
  };
  for (const auto& c : cases) {
    try {
      read_toc_file(c.text, "x.toc");
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.text << ": read";
    } catch (const CdclipFailure& f) {
      EXPECT_TRUE(f.reason.starts_with("the TOC file x.toc")) << f.reason;
      EXPECT_NE(f.reason.find(c.reason), std::string::npos) << f.reason;
      // Reasons quote pieces of the file, so no control character may pass into them; the escape
      // byte above comes out as "?". The cast keeps bytes from 0x80 up from counting as negative,
      // and so as below 0x20, where char is signed.
      EXPECT_TRUE(std::none_of(f.reason.begin(), f.reason.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20;
      })) << f.reason;
    }
  }
}

TEST(TocFile, KnowsTocFilesByTheirNames) {
  EXPECT_TRUE(has_toc_ending("x.TOC"));
  EXPECT_TRUE(has_toc_ending("x.Toc"));
  EXPECT_TRUE(has_toc_ending("disctoc"));  // a name that libcdio took for a TOC file
  // The ending alone is not enough without a dot: something must stand before it, as in "disctoc".
  EXPECT_FALSE(has_toc_ending("toc"));
  EXPECT_FALSE(has_toc_ending("x.toc.bin"));
}

}  // namespace
}  // namespace tunecut::cdclip
