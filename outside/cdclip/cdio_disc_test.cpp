// The libcdio disc on real images written by the tests: exact track bytes by plain reads
// and by paranoia, the cue sheet's own data file, data tracks, images that cannot be read.
#include "outside/cdclip/cdio_disc.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>

#include "outside/cdclip/cd_audio.h"
#include "outside/cdclip/disc_image.h"
#include "outside/cdclip/failure.h"
#include "testing/cdclip/fake_track_file.h"
#include "outside/cdclip/rip_track.h"
#include "outside/cdclip/wav_header.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

// Track k of every image here has length disc_lengths[k - 1], since track numbers start at 1 and
// the vector at 0.
const std::vector<std::int32_t> disc_lengths = {180, 211, 150, 199};

class NoProgress final : public Progress {
 public:
  void update(std::int64_t) override {}
  void finish(const TrackDone&) override {}
};

// The audio that a whole copy of `number` gives, header removed.
std::vector<std::uint8_t> copy_of_track(Disc& disc, int number) {
  // The copy goes through the same select_track and rip_track steps for each image, into a file
  // held in memory. At least wav_header_bytes must have been written, because the result starts
  // that far into file.bytes.
  FakeTrackFile file;
  NoProgress progress;
  rip_track(disc, select_track(disc, number), file, progress, [] { return 0; });
  return std::vector<std::uint8_t>(file.bytes.begin() + wav_header_bytes, file.bytes.end());
}

// The refusal's reason, or an empty string when the device opens. Exceptions of other types pass
// through and fail the test.
std::string open_reason(const std::string& device) {
  try {
    open_cdio_disc(device);
  } catch (const CdclipFailure& f) {
    return f.reason;
  }
  return "";
}

TEST(CdioDisc, ReadsEveryTrackOfACueBinImageExactlyWithPlainReads) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  const auto disc = open_cdio_disc(files.cue.string());
  EXPECT_TRUE(disc->is_image());
  EXPECT_EQ(disc->read_method(), ReadMethod::plain);
  ASSERT_EQ(disc->first_track(), 1);
  ASSERT_EQ(disc->last_track(), 4);
  for (int k = 1; k <= 4; ++k) {
    const TrackSpan span = disc->track(k);
    // Sectors count from the start of the data file: a track at sector 180 would start at byte 180
    // * 2352 = 423360.
    EXPECT_EQ(sector_bytes(span.first_sector), files.track_offset_bytes[k - 1]) << k;
    EXPECT_EQ(span.length_sectors, disc_lengths[k - 1]) << k;
    EXPECT_TRUE(span.is_audio);
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
  }
}

TEST(CdioDisc, ParanoiaReadsKeepTheDiscsByteOrder) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  {
    // These tracks fool paranoia's guess of the byte order: left to guess, it would take
    // them for big-endian audio and swap every sample.
    CdIo_t* cdio = cdio_open(files.cue.c_str(), DRIVER_UNKNOWN);
    ASSERT_NE(cdio, nullptr);
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(cdio_cddap_open(drive), 0);
    // Shows that the wrong guess really happens with these tracks; without it the copies below
    // could match even if nothing corrected the byte order.
    EXPECT_EQ(drive->bigendianp, 1);
    // This call closes the drive but leaves cdio open, so cdio has to be destroyed separately, and
    // after the drive.
    cdio_cddap_close_no_free_cdio(drive);
    cdio_destroy(cdio);
  }
  const auto disc = open_cdio_disc(files.cue.string(), ReadMethod::paranoia);
  EXPECT_EQ(disc->read_method(), ReadMethod::paranoia);
  for (int k : {1, 4})
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
}

TEST(CdioDisc, ReadsTheDataFileThatTheCueSheetNames) {
  // libcdio would read disc.bin for disc.cue: here that is a stray file of silence, and
  // the sheet names other.bin.
  TempDir dir;
  // A temporary folder of the test's own, so that anything left behind by the disc shows up in the
  // emptiness check at the end.
  TempDir temp;
  const char* old_tmpdir = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old_tmpdir ? old_tmpdir : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", "other.bin"});
  // The stray file has the same size as the real one, so the track lengths cannot tell them apart;
  // only the copied bytes can.
  dir.write("disc.bin", std::string(std::filesystem::file_size(files.bin), '\0'));
  {
    // The inner block destroys the disc before the temporary folder is checked.
    const auto disc = open_cdio_disc(files.cue.string());
    ASSERT_EQ(disc->last_track(), 4);
    EXPECT_EQ(disc->track(4).length_sectors, disc_lengths[3]);
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));  // the alias folder is gone
  // A variable that was unset is removed again, not left as an empty one.
  if (old_tmpdir) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(CdioDisc, ReadsATocImage) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  // Minutes, seconds and sectors, with 4500 = 60 * 75 sectors a minute: 211 sectors give
  // "00:02:61".
  auto msf = [](std::uint64_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(sectors / 4500), int(sectors / 75 % 60),
                  int(sectors % 75));
    return std::string(text);
  };
  std::string toc = "CD_DA\n";
  for (std::size_t i = 0; i < disc_lengths.size(); ++i) {
    // Each FILE line gives the track's start within disc.bin, then its length. The byte offset is
    // turned into sectors first, as msf takes sectors.
    toc += "TRACK AUDIO\nFILE \"disc.bin\" " + msf(files.track_offset_bytes[i] / bytes_per_sector) +
           " " + msf(disc_lengths[i]) + "\n";
  }
  const auto toc_path = dir.write("disc.toc", toc);
  // Declared outside the try block so that the disc outlives it; a refusal ends the test with its
  // reason in the message.
  std::unique_ptr<CdioDisc> disc;
  try {
    disc = open_cdio_disc(toc_path.string());
  } catch (const CdclipFailure& f) {
    FAIL() << f.reason;
  }
  EXPECT_TRUE(disc->is_image());
  ASSERT_EQ(disc->last_track(), 4);
  for (int k : {2, 4})
    EXPECT_EQ(copy_of_track(*disc, k), track_audio(k, disc_lengths[k - 1])) << "track " << k;
}

TEST(CdioDisc, MarksDataTracks) {
  TempDir dir;
  // The second field lists the tracks to be written as data, here track 2 alone.
  const auto files = write_disc_image(dir.path(), {disc_lengths, {2}, "disc.cue", ""});
  const auto disc = open_cdio_disc(files.cue.string());
  EXPECT_TRUE(disc->track(1).is_audio);
  EXPECT_FALSE(disc->track(2).is_audio);
}

TEST(CdioDisc, RefusesImagesItCannotRead) {
  TempDir dir;
  // Supplies the good.bin that two.cue names first, so that sheet is refused for its number of
  // files and not for a missing first one.
  write_disc_image(dir.path(), {disc_lengths, {}, "good.cue", ""});
  dir.write("junk.cue", "this is no cue sheet\n");
  dir.write("lost.cue", "FILE \"lost.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  dir.write("two.cue",
            "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "FILE \"other.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  // 5000 bytes are 2 * 2352 + 296, so not a whole number of sectors either.
  dir.write("noise.iso", std::string(5000, 'x'));
  const std::string d = dir.path().string();
  const std::pair<std::string, std::string> cases[] = {
      {d + "/none.cue", "cannot open " + d + "/none.cue: No such file or directory"},
      {d + "/junk.cue", "cannot open the disc image " + d + "/junk.cue"},
      {d + "/lost.cue",
       "the cue sheet " + d + "/lost.cue names the data file " + d +
           "/lost.bin, which cannot be found"},
      {d + "/two.cue",
       "the cue sheet " + d + "/two.cue names 2 data files; cdclip reads images of one data file"},
      {d + "/noise.iso", "cannot open the disc image " + d + "/noise.iso"},
  };
  for (const auto& [device, reason] : cases) {
    const std::string got = open_reason(device);
    // Only the start of the reason is compared, so more detail may follow it. An image that opens
    // by mistake gives an empty string, which fails here because every expected reason has text.
    EXPECT_TRUE(got.starts_with(reason)) << "device " << device << "\n got: " << got;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
