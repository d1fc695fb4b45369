// The disc of cdclip on real images written by the tests: exact track bytes of cue sheets
// over raw, byte-swapped, WAVE and FLAC files, one for the disc or one for each track;
// the cue sheet's own data file, TOC images, data tracks, images that cannot be read.
#include "cdclip/open_disc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "cdclip/copy/rip_track.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/fake_track_file.h"
#include "testing/cdclip/nrg_image.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

const std::vector<std::int32_t> disc_lengths = {180, 211, 150, 199};

class NoProgress final : public Progress {
 public:
  void update(std::int64_t) override {}
  void finish(const TrackDone&) override {}
};

// The audio that a whole copy of `number` gives, header removed.
std::vector<std::uint8_t> copy_of_track(Disc& disc, int number) {
  FakeTrackFile file;
  NoProgress progress;
  rip_track(disc, select_track(disc, number), file, progress, [] { return 0; });
  return std::vector<std::uint8_t>(file.bytes.begin() + wav_header_bytes, file.bytes.end());
}

std::string open_reason(const std::string& device) {
  try {
    open_disc(device, {});
  } catch (const CdclipFailure& f) {
    return f.reason;
  }
  return "";
}

TEST(OpenDisc, ReadsEveryTrackOfACueBinImageExactlyWithPlainReads) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  const auto disc = open_disc(files.cue.string(), {});
  EXPECT_TRUE(disc->is_image());
  ASSERT_EQ(disc->first_track(), 1);
  ASSERT_EQ(disc->last_track(), 4);
  for (int k = 1; k <= 4; ++k) {
    const TrackSpan span = disc->track(k);
    EXPECT_EQ(sector_bytes(span.first_sector), files.track_offset_bytes[k - 1]) << k;
    EXPECT_EQ(span.length_sectors, disc_lengths[k - 1]) << k;
    EXPECT_TRUE(span.is_audio);
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
  }
}

struct ImageCase {
  const char* name;
  DataFileFormat format;
  FileSplit split;
  std::int32_t pregap_sectors;
};

TEST(OpenDisc, ReadsTheFirstMiddleAndLastTrackOfEveryKindOfCueSheetExactly) {
  const ImageCase cases[] = {
      {"one MOTOROLA file", DataFileFormat::motorola, FileSplit::one_file, 30},
      {"one WAVE file", DataFileFormat::wave, FileSplit::one_file, 0},
      {"one FLAC file", DataFileFormat::flac, FileSplit::one_file, 30},
      {"BINARY per track, pregaps ending the file before", DataFileFormat::binary,
       FileSplit::at_index01, 30},
      {"MOTOROLA per track, pregaps opening each file", DataFileFormat::motorola,
       FileSplit::at_index00, 30},
      {"WAVE per track, pregaps opening each file", DataFileFormat::wave, FileSplit::at_index00,
       30},
      {"FLAC per track", DataFileFormat::flac, FileSplit::at_index01, 0},
      {"FLAC per track, pregaps opening each file", DataFileFormat::flac, FileSplit::at_index00,
       30},
  };
  // A pregap (INDEX 00) belongs to the track before it, wherever its file begins, so every
  // copy is the generated track whole; the track numbers skip.
  const std::vector<std::int32_t> lengths = {180, 211, 150, 199, 97};
  const std::vector<int> numbers = {1, 2, 4, 7, 12};
  for (const ImageCase& c : cases) {
    TempDir dir;
    DiscImageLayout layout{lengths, {}, "disc.cue", ""};
    layout.format = c.format;
    layout.split = c.split;
    layout.pregap_sectors = c.pregap_sectors;
    layout.track_numbers = numbers;
    const auto files = write_disc_image(dir.path(), layout);
    std::unique_ptr<Disc> disc;
    try {
      disc = open_disc(files.cue.string(), {});
    } catch (const CdclipFailure& f) {
      ADD_FAILURE() << c.name << ": " << f.reason;
      continue;
    }
    EXPECT_EQ(disc->first_track(), 1) << c.name;
    EXPECT_EQ(disc->last_track(), 12) << c.name;
    EXPECT_FALSE(disc->has_track(3)) << c.name;
    try {
      select_track(*disc, 3);
      ADD_FAILURE() << c.name << ": track 3 selected";
    } catch (const CdclipFailure& f) {
      EXPECT_EQ(f.reason, "track 3 is not on the disc (tracks 1, 2, 4, 7 and 12)") << c.name;
    }
    for (std::size_t i : {0u, 2u, 4u}) {
      EXPECT_EQ(disc->track(numbers[i]).length_sectors, lengths[i]) << c.name;
      EXPECT_TRUE(copy_of_track(*disc, numbers[i]) == track_audio(numbers[i], lengths[i]))
          << c.name << ", track " << numbers[i];
    }
  }
}

TEST(OpenDisc, ReadsTheDataFileThatTheCueSheetNames) {
  // libcdio would read disc.bin for disc.cue: here that is a stray file of silence, and
  // the sheet names other.bin.
  TempDir dir;
  TempDir temp;
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir ? old_tmpdir : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", "other.bin"});
  dir.write("disc.bin", std::string(std::filesystem::file_size(files.bin), '\0'));
  {
    const auto disc = open_disc(files.cue.string(), {});
    ASSERT_EQ(disc->last_track(), 4);
    EXPECT_EQ(disc->track(4).length_sectors, disc_lengths[3]);
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));  // the alias folder is gone
  if (old_tmpdir)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

// The sectors of a raw image: each track's audio in turn, then `zeros` sectors of zeros.
void write_bin(const std::filesystem::path& path, const std::vector<std::int32_t>& lengths,
               std::int64_t zeros) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const auto audio = track_audio(static_cast<int>(i) + 1, lengths[i]);
    out.write(reinterpret_cast<const char*>(audio.data()),
              static_cast<std::streamsize>(audio.size()));
  }
  out.close();
  std::filesystem::resize_file(path, std::filesystem::file_size(path) + sector_bytes(zeros));
}

TEST(OpenDisc, CopiesNoSilenceOrSessionGapThatIsNoTracksAudio) {
  // Tracks of 180 and 211 sectors; track 2 has a PREGAP of 30 sectors that the image does
  // not hold, or a data track follows after a session gap that the image holds.
  const std::string tracks =
      "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n";
  const struct {
    const char* name;
    std::string sheet;
    std::int64_t zeros;            // after the audio in the image
    std::int32_t track_2_address;  // on the disc
    std::int32_t lead_out;
  } cases[] = {
      {"PREGAP", tracks + "    PREGAP 00:00:30\n    INDEX 01 00:02:30\n", 0, 210, 421},
      {"enhanced CD, the session gap held",
       tracks + "    INDEX 01 00:02:30\n  TRACK 03 MODE1/2352\n    INDEX 00 00:05:16\n"
                "    INDEX 01 02:37:16\n",
       11400 + 60, 180, 391 + 11400 + 60},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_bin(dir.path() / "disc.bin", {180, 211}, c.zeros);
    const auto disc = open_disc(dir.write("disc.cue", c.sheet).string(), {});
    EXPECT_EQ(disc->track(2).first_sector, c.track_2_address) << c.name;
    EXPECT_EQ(disc->lead_out_sector(), c.lead_out) << c.name;
    for (int k : {1, 2}) {
      EXPECT_EQ(disc->track(k).length_sectors, k == 1 ? 180 : 211) << c.name;
      EXPECT_TRUE(copy_of_track(*disc, k) == track_audio(k, k == 1 ? 180 : 211))
          << c.name << ", track " << k;
    }
  }
}

TEST(OpenDisc, FindsDataFilesAsSheetsWrittenOnWindowsNameThem) {
  // EAC's style: a file per track in a folder, named with a backslash; track 3 a data
  // track it did not copy, its INDEX 00 where the audio ends; the type WAV.
  TempDir dir;
  DiscImageLayout layout{{180, 211}, {}, "unused.cue", ""};
  layout.format = DataFileFormat::wave;
  layout.split = FileSplit::at_index01;
  std::filesystem::create_directory(dir.path() / "My Album");
  write_disc_image(dir.path() / "My Album", layout);
  dir.write("eac.cue",
            "FILE \"My Album\\track01.wav\" WAV\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "FILE \"My Album\\TRACK02.WAV\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 03 MODEx/2xxx\n    INDEX 00 00:02:61\n");
  const auto disc = open_disc((dir.path() / "eac.cue").string(), {});
  ASSERT_EQ(disc->last_track(), 3);
  EXPECT_FALSE(disc->track(3).is_audio);
  EXPECT_EQ(disc->track(3).first_sector, 391 + 11400);
  for (int k : {1, 2})
    EXPECT_TRUE(copy_of_track(*disc, k) == track_audio(k, k == 1 ? 180 : 211)) << "track " << k;

  // The name as written wins; two files that differ from it only in case are no answer.
  dir.write("Disc.bin", "");
  dir.write("disc.BIN", "");
  dir.write("disc.bin", std::string(sector_bytes(1), '\1'));
  const std::string track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  dir.write("exact.cue", "FILE \"disc.bin\" BINARY\n" + track);
  EXPECT_EQ(open_disc((dir.path() / "exact.cue").string(), {})->track(1).length_sectors, 1);
  dir.write("two.cue", "FILE \"DISC.bin\" BINARY\n" + track);
  dir.write("none.cue", "FILE \"Other\\disc.bin\" BINARY\n" + track);
  const std::string d = dir.path().string();
  EXPECT_EQ(open_reason(d + "/two.cue"),
            "the cue sheet " + d + "/two.cue names the data file " + d +
                "/DISC.bin, which cannot be found; Disc.bin and disc.BIN differ from its name "
                "only in case");
  EXPECT_EQ(open_reason(d + "/none.cue"), "the cue sheet " + d + "/none.cue names the data file " +
                                              d + "/Other\\disc.bin, which cannot be found");
}

TEST(OpenDisc, ReadsATocImage) {
  TempDir dir;
  const DiscImageLayout layout{disc_lengths, {}, "disc.cue", ""};
  const auto files = write_disc_image(dir.path(), layout);
  std::unique_ptr<Disc> disc;
  try {
    disc = open_disc(write_toc_file(files, layout, "disc.toc").string(), {});
  } catch (const CdclipFailure& f) {
    FAIL() << f.reason;
  }
  EXPECT_TRUE(disc->is_image());
  ASSERT_EQ(disc->last_track(), 4);
  for (int k : {2, 4})
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
}

// An NRG image through libcdio: every sector of a track from the file, and a read that
// runs past the track gives the track's sectors and no more (libcdio would read on into
// the next track's bytes, or the footer's).
TEST(OpenDisc, ReadsAnNrgImageWithinEachTrack) {
  TempDir dir;
  const std::vector<std::int32_t> lengths = {40, 30};
  dir.write("dao.nrg", nrg_test::disc_at_once_image(lengths));
  std::unique_ptr<Disc> disc;
  try {
    disc = open_disc((dir.path() / "dao.nrg").string(), {});
  } catch (const CdclipFailure& f) {
    FAIL() << f.reason;
  }
  ASSERT_EQ(disc->last_track(), 2);
  for (int k : {1, 2}) {
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, lengths[k - 1])) << "track " << k;
    const TrackSpan span = disc->track(k);
    std::vector<std::uint8_t> out(sector_bytes(span.length_sectors + 5));
    const SectorsRead read = disc->read(span, span.first_sector, span.length_sectors + 5, out);
    EXPECT_EQ(read.sectors, span.length_sectors) << "track " << k;
    EXPECT_EQ(read.fault, ReadFault::unreadable) << "track " << k;
  }
}

TEST(OpenDisc, MarksDataTracks) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {2}, "disc.cue", ""});
  const auto disc = open_disc(files.cue.string(), {});
  EXPECT_TRUE(disc->track(1).is_audio);
  EXPECT_FALSE(disc->track(2).is_audio);
}

TEST(OpenDisc, RefusesImagesItCannotRead) {
  using namespace std::string_literals;
  TempDir dir;
  write_disc_image(dir.path(), {disc_lengths, {}, "good.cue", ""});
  dir.write("junk.cue", "this is no cue sheet\n");
  dir.write("lost.cue", "FILE \"lost.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const std::string track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  dir.write("mp3.cue", "FILE \"a.mp3\" MP3\n" + track);
  dir.write("a.mp3", "ID3\x03\0\0\0\0\0\0\xFF\xFB\x90\x00"s);
  dir.write("tagged.cue", "FILE \"a.mp3\" WAVE\n" + track);
  dir.write("aiff.cue", "FILE \"a.aiff\" WAVE\n" + track);
  dir.write("a.aiff",
            "FORM\0\0\0\x20"
            "AIFFCOMM"s);
  // 48 kHz: the format chunk of a WAVE file of other audio than the CD's.
  std::string wave48 =
      "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xBB\0\0"
      "\0\xEE\x02\0\x04\0\x10\0data\0\0\0\0"s;
  dir.write("48k.wav", wave48);
  dir.write("48k.cue", "FILE \"48k.wav\" WAVE\n" + track);
  dir.write("mixed.cue",
            "FILE \"good.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
  write_disc_image(dir.path(), {{10}, {}, "w.cue", "", DataFileFormat::wave});
  dir.write("wdata.cue", "FILE \"w.wav\" WAVE\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  dir.write("noise.iso", std::string(5000, 'x'));
  // TOC files: a .wav file read by its header, any other as raw samples.
  const auto toc = [&](const std::string& name, const std::string& file_line) {
    dir.write(name, "CD_DA\nTRACK AUDIO\n" + file_line + "\n");
  };
  dir.write("noise.wav", std::string(5000, 'x'));
  std::filesystem::copy_file(dir.path() / "w.wav", dir.path() / "w.raw");
  toc("lost.toc", "FILE \"lost.bin\" 0");
  toc("noheader.toc", "FILE \"noise.wav\" 0");
  toc("offset.toc", "FILE \"w.wav\" #44 0");
  toc("rawwave.toc", "FILE \"w.raw\" 0");
  toc("stdin.toc", "FILE \"-\" 0");
  const std::string d = dir.path().string();
  const std::pair<std::string, std::string> cases[] = {
      {d + "/none.cue", "cannot open " + d + "/none.cue: No such file or directory"},
      {d + "/junk.cue", "the cue sheet " + d + "/junk.cue holds no tracks"},
      {d + "/lost.cue", "the cue sheet " + d + "/lost.cue names the data file " + d +
                            "/lost.bin, which cannot be found"},
      {d + "/mp3.cue", "the data file " + d +
                           "/a.mp3 is of the type MP3, which cdclip does not read (cdclip "
                           "reads BINARY, MOTOROLA, WAVE and FLAC data files)"},
      {d + "/tagged.cue", "the data file " + d + "/a.mp3 is an MP3 file (cdclip reads BINARY"},
      {d + "/aiff.cue", "the data file " + d + "/a.aiff is an AIFF file (cdclip reads BINARY"},
      {d + "/48k.cue", "the WAVE file " + d +
                           "/48k.wav holds 48000 Hz 16-bit audio of 2 channels; cdclip reads "
                           "44.1 kHz 16-bit stereo PCM"},
      {d + "/mixed.cue",
       "the data file good.bin holds sectors of 2048 and of 2352 bytes; cdclip reads data files of "
       "one sector size"},
      {d + "/wdata.cue", "track 1 is a data track in the audio file w.wav"},
      {d + "/noise.iso", "cannot open the disc image " + d + "/noise.iso"},
      {d + "/lost.toc", "the TOC file " + d + "/lost.toc names the data file " + d +
                            "/lost.bin, which cannot be found"},
      {d + "/noheader.toc", "the data file " + d + "/noise.wav is no WAVE file"},
      {d + "/offset.toc", "the data file " + d + "/w.wav is given an #offset"},
      {d + "/rawwave.toc", "the data file " + d + "/w.raw is a WAVE file"},
      {d + "/stdin.toc", "the TOC file " + d + "/stdin.toc reads standard input"},
  };
  for (const auto& [device, reason] : cases) {
    const std::string got = open_reason(device);
    EXPECT_TRUE(got.starts_with(reason)) << "device " << device << "\n got: " << got;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
