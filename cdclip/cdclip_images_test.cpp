// cdclip on damaged and odd disc images: each gives an exact copy of the track or exit 1
// with the reason and no file, never a signal and never a hang.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::TempDir;

// Three tracks of two seconds, as a user's shelf might hold them.
const std::vector<std::int32_t> lengths = {150, 150, 150};
constexpr std::uint64_t track_bytes = sector_bytes(150);

std::string wav_of(int track, std::int32_t sectors) {
  const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(sectors)));
  const auto audio = track_audio(track, sectors);
  return std::string(header.begin(), header.end()) + std::string(audio.begin(), audio.end());
}

struct Case {
  const char* name;
  // Writes the image into the folder and gives the path that CDCLIP_DEVICE names.
  std::function<fs::path(const fs::path&)> make;
  int track;
  std::string err;  // how standard error begins on a refusal; "@" stands for the folder
  std::int32_t copied_sectors = 0;  // on a copy: the length of the track copied
};

fs::path cut_bin(const fs::path& folder, std::uint64_t bytes) {
  const auto files = write_disc_image(folder, {lengths, {}, "disc.cue", ""});
  fs::resize_file(files.bin, bytes);
  return files.cue;
}

// An image of one data file in `format` whose last `bytes` are cut off.
fs::path shortened(const fs::path& folder, DataFileFormat format, std::uint64_t bytes) {
  DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  layout.format = format;
  const auto files = write_disc_image(folder, layout);
  fs::resize_file(files.bin, fs::file_size(files.bin) - bytes);
  return files.cue;
}

// A one-file FLAC image whose file `patch` alters.
fs::path flac_image(const fs::path& folder, const std::function<void(std::string&)>& patch) {
  DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  layout.format = DataFileFormat::flac;
  const auto files = write_disc_image(folder, layout);
  std::string bytes;
  {
    std::ifstream in(files.bin, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  patch(bytes);
  std::ofstream(files.bin, std::ios::binary | std::ios::trunc) << bytes;
  return files.cue;
}

// STREAMINFO's total of samples: 36 bits from the low half of byte 21 of the file.
void set_flac_total(std::string& flac, std::uint64_t total) {
  flac[21] = static_cast<char>((flac[21] & 0xF0) | (total >> 32 & 0x0F));
  for (int i = 0; i < 4; ++i) flac[22 + i] = static_cast<char>(total >> (24 - 8 * i) & 0xFF);
}

// Every point of the seek table sent far past the file's end: libFLAC's seeks through it
// fail (flac -t, which does not seek, passes the file).
void lying_seek_table(std::string& flac) {
  for (std::size_t at = 4; at + 4 <= flac.size();) {
    const auto header = static_cast<unsigned char>(flac[at]);
    const std::size_t length = static_cast<unsigned char>(flac[at + 1]) << 16 |
                               static_cast<unsigned char>(flac[at + 2]) << 8 |
                               static_cast<unsigned char>(flac[at + 3]);
    if ((header & 0x7F) == 3) {
      const std::size_t points = length / 18;
      for (std::size_t i = 0; i < points; ++i)
        for (std::size_t b = 8; b < 16; ++b) flac[at + 4 + i * 18 + b] = b == 12 ? '\x7f' : '\0';
    }
    if (header & 0x80) break;
    at += 4 + length;
  }
}

fs::path cut_toc(const fs::path& folder, std::uint64_t bytes) {
  const DiscImageLayout layout{lengths, {}, "disc.cue", ""};
  const auto files = write_disc_image(folder, layout);
  fs::resize_file(files.bin, bytes);
  return write_toc_file(files, layout, "disc.toc");
}

TEST(CdclipImages, CopiesWhatTheImageHoldsWholeAndRefusesTheRestWithAReason) {
  const std::uint64_t whole = 3 * track_bytes;
  const std::string in_track_2 =
      "cdclip: the image ends inside track 2 (@/disc.bin holds 500000 bytes)\n";
  const Case cases[] = {
      {"a whole image", [](const fs::path& d) { return cut_bin(d, whole); }, 2, "", 150},
      {"a BIN cut inside track 2: track 1 is whole",
       [](const fs::path& d) { return cut_bin(d, 500000); }, 1, "", 150},
      {"a BIN cut inside track 2", [](const fs::path& d) { return cut_bin(d, 500000); }, 2,
       in_track_2},
      {"a BIN cut inside track 2: track 3", [](const fs::path& d) { return cut_bin(d, 500000); }, 3,
       "cdclip: the image ends before track 3 (@/disc.bin holds 500000 bytes)\n"},
      {"a BIN cut inside the first track at a sector's end",
       [](const fs::path& d) { return cut_bin(d, sector_bytes(100)); }, 1,
       "cdclip: the image ends inside track 1 (@/disc.bin holds 235200 bytes)\n"},
      {"the last track 87 sectors and 1,000 bytes short",
       [](const fs::path& d) { return cut_bin(d, whole - sector_bytes(87) - 1000); }, 3,
       "cdclip: the image ends inside track 3 (@/disc.bin ends 1352 bytes into a sector)\n"},
      {"the last track one byte short", [](const fs::path& d) { return cut_bin(d, whole - 1); }, 3,
       "cdclip: the image ends inside track 3 (@/disc.bin ends 2351 bytes into a sector)\n"},
      {"a BIN cut where track 3 begins",
       [](const fs::path& d) { return cut_bin(d, 2 * track_bytes); }, 3,
       "cdclip: the image ends before track 3 (@/disc.bin holds 705600 bytes)\n"},
      // Nothing tells a BIN cut at a sector's end inside the last track from a shorter last
      // track: every sector of it is in the file, and that is what is copied.
      {"a BIN cut at a sector's end inside the last track",
       [](const fs::path& d) { return cut_bin(d, whole - sector_bytes(87)); }, 3, "", 63},
      {"a WAVE file cut inside the last track",
       [](const fs::path& d) { return shortened(d, DataFileFormat::wave, 4704); }, 3,
       "cdclip: the image ends inside track 3 (the data chunk of @/disc.wav holds 1053696 of its "
       "1058400 bytes)\n"},
      {"a FLAC file cut inside the last track",
       [](const fs::path& d) { return shortened(d, DataFileFormat::flac, 3000); }, 3,
       "cdclip: the image ends inside track 3 (cannot decode "},
      {"a FLAC file cut inside the last track: track 2 is whole",
       [](const fs::path& d) { return shortened(d, DataFileFormat::flac, 3000); }, 2, "", 150},
      // The frames of a FLAC file are the truth: a STREAMINFO that gives fewer samples or
      // more fails the last track with both numbers; a seek table that lies costs time.
      {"a FLAC file whose STREAMINFO gives two sectors fewer than its frames",
       [](const fs::path& d) {
         return flac_image(d, [](std::string& f) { set_flac_total(f, 264600 - 2 * 588); });
       },
       3,
       "cdclip: the image ends inside track 3 (cannot decode @/disc.flac at sample 264600 (its "
       "STREAMINFO gives 263424 samples, its frames hold 264600))\n"},
      {"a FLAC file whose STREAMINFO gives a sector more than its frames",
       [](const fs::path& d) {
         return flac_image(d, [](std::string& f) { set_flac_total(f, 264600 + 588); });
       },
       3,
       "cdclip: the image ends inside track 3 (cannot decode @/disc.flac at sample 264600 (its "
       "STREAMINFO gives 265188 samples, its frames hold 264600))\n"},
      {"a FLAC file whose STREAMINFO is wrong: track 2 is whole",
       [](const fs::path& d) {
         return flac_image(d, [](std::string& f) { set_flac_total(f, 264600 + 588); });
       },
       2, "", 150},
      {"a FLAC file with a seek table that lies: track 2",
       [](const fs::path& d) { return flac_image(d, lying_seek_table); }, 2, "", 150},
      {"a FLAC file with a seek table that lies: track 3",
       [](const fs::path& d) { return flac_image(d, lying_seek_table); }, 3, "", 150},
      {"a TOC file whose last track runs past its BIN",
       [](const fs::path& d) { return cut_toc(d, whole - sector_bytes(10)); }, 3,
       "cdclip: the image ends inside track 3 (@/disc.bin holds 1034880 bytes)\n"},
      {"a TOC file past its BIN: track 1 is whole",
       [](const fs::path& d) { return cut_toc(d, whole - sector_bytes(10)); }, 1, "", 150},
      {"a TOC file whose BIN ends inside a sector of track 2",
       [](const fs::path& d) { return cut_toc(d, 500000); }, 2, in_track_2},
      {"a BIN through a symbolic link in another folder",
       [](const fs::path& d) {
         fs::create_directory(d / "store");
         const auto files = write_disc_image(d / "store", {lengths, {}, "disc.cue", "real.bin"});
         fs::create_symlink("store/real.bin", d / "linked.bin");
         std::string cue;
         std::ifstream in(files.cue);
         cue.assign(std::istreambuf_iterator<char>(in), {});
         cue.replace(cue.find("real.bin"), 8, "linked.bin");
         std::ofstream(d / "linked.cue") << cue;
         return d / "linked.cue";
       },
       3, "", 150},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::path device;
    try {
      device = c.make(dir.path());
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    const std::set<fs::path> before(fs::directory_iterator(dir.path()), fs::directory_iterator());
    ProgramRun run;
    // A hang would end by SIGKILL after 30 seconds, and fail the case.
    run.argv = {"/usr/bin/timeout",
                "--signal=KILL",
                "30",
                tunecut::testing::program_path("cdclip").string(),
                "T.wav",
                "/track=" + std::to_string(c.track)};
    run.cwd = dir.path();
    run.env["CDCLIP_DEVICE"] = device.string();
    const ProgramResult r = run_program(run);
    std::string err = c.err;
    if (const std::size_t at = err.find('@'); at != std::string::npos)
      err.replace(at, 1, dir.path().string());
    const std::set<fs::path> after(fs::directory_iterator(dir.path()), fs::directory_iterator());
    if (c.err.empty()) {
      EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
      EXPECT_TRUE(dir.read("T.wav") == wav_of(c.track, c.copied_sectors)) << c.name;
    } else {
      EXPECT_EQ(r.exit_code, 1) << c.name;
      EXPECT_TRUE(r.err.starts_with(err)) << c.name << "\n got: " << r.err << " wanted: " << err;
      EXPECT_EQ(after, before) << c.name << ": a file was left";
    }
  }
}

TEST(CdclipImages, TakesTrackNumbersAsTheCueSheetGivesThem) {
  TempDir dir;
  DiscImageLayout layout{{150, 120}, {}, "disc.cue", ""};
  layout.track_numbers = {1, 5};
  layout.format = DataFileFormat::flac;
  layout.split = FileSplit::at_index01;
  const auto files = write_disc_image(dir.path(), layout);
  auto run_track = [&](const std::string& track) {
    ProgramRun run;
    run.argv = {tunecut::testing::program_path("cdclip").string(), "T.wav", "/track=" + track};
    run.cwd = dir.path();
    run.env["CDCLIP_DEVICE"] = files.cue.string();
    return run_program(run);
  };
  const ProgramResult five = run_track("5");
  ASSERT_EQ(five.exit_code, 0) << five.err;
  EXPECT_TRUE(dir.read("T.wav") == wav_of(5, 120));
  EXPECT_TRUE(five.err.starts_with("Track 05: T.wav, 120 sectors")) << five.err;
  for (const char* missing : {"2", "3", "6"}) {
    const ProgramResult r = run_track(missing);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "cdclip: track " + std::string(missing) + " is not on the disc (tracks 1 and 5)\n");
  }
}

}  // namespace
}  // namespace tunecut::cdclip
