// The disc ids of real cue sheets against those published for their discs: whipper's test
// sheets (EAC's own styles of one disc among them) and the enhanced and mixed-mode CDs of
// ARver's notes, whose ids dBpoweramp and EAC give. The data files are sparse: only their
// sizes matter to the ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"
#include "cdclip/open_disc.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// mm:ss:ff of a count of sectors.
std::string msf(std::int64_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(sectors / 4500),
                static_cast<int>(sectors / 75 % 60), static_cast<int>(sectors % 75));
  return text;
}

// A WAVE file (or a raw one) of `sectors` sectors of silence, sparse.
void write_data_file(const fs::path& path, std::int64_t sectors, bool wave = true) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  if (wave) {
    const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(sectors)));
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
  }
  out.close();
  fs::resize_file(path, fs::file_size(path) + sector_bytes(sectors));
}

struct OpenedDisc {
  std::string id;                    // the AccurateRip database's file name of the disc
  std::vector<std::int32_t> copies;  // the length of each track's copy
};

OpenedDisc open(const fs::path& cue) {
  const auto disc = open_disc(cue.string(), {});
  OpenedDisc out{database_file_name(accuraterip_id(disc_toc(*disc))), {}};
  for (int n = disc->first_track(); n <= disc->last_track(); ++n)
    out.copies.push_back(disc->track(n).length_sectors);
  return out;
}

// whipper's bloc.cue (a disc with hidden track one audio, left out of the image as a PREGAP
// of track 1) and cure.cue, with their data files as long as the discs' TOC files give;
// the ids are those whipper publishes for the discs, whose CDDB ids cd-discid confirms.
TEST(CueDiscIds, OfWhippersSheetsAreThoseOfTheirDiscs) {
  const std::string bloc =
      "REM DISCID AD0BE00D\n"
      "FILE \"data.wav\" WAVE\n"
      "  TRACK 01 AUDIO\n    PREGAP 03:22:70\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 01 04:21:74\n"
      "  TRACK 03 AUDIO\n    INDEX 01 08:02:12\n"
      "  TRACK 04 AUDIO\n    INDEX 01 11:57:45\n"
      "  TRACK 05 AUDIO\n    INDEX 00 15:18:00\n    INDEX 01 15:18:72\n"
      "  TRACK 06 AUDIO\n    INDEX 00 18:05:40\n    INDEX 01 18:06:06\n"
      "  TRACK 07 AUDIO\n    INDEX 00 21:35:15\n    INDEX 01 21:35:32\n"
      "  TRACK 08 AUDIO\n    INDEX 00 26:00:74\n    INDEX 01 26:01:03\n"
      "  TRACK 09 AUDIO\n    INDEX 00 29:36:14\n    INDEX 01 29:36:25\n"
      "  TRACK 10 AUDIO\n    INDEX 01 33:56:02\n"
      "  TRACK 11 AUDIO\n    INDEX 00 37:48:26\n    INDEX 01 37:48:69\n"
      "  TRACK 12 AUDIO\n    INDEX 00 41:44:45\n    INDEX 01 41:46:11\n"
      "  TRACK 13 AUDIO\n    INDEX 00 45:56:11\n    INDEX 01 45:56:33\n";
  const std::string cure =
      "REM DISCID B90C650D\n"
      "CATALOG 0602517642256\n"
      "FILE \"data.wav\" WAVE\n"
      "  TRACK 01 AUDIO\n    ISRC USUM70839873\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 00 06:16:45\n    INDEX 01 06:17:49\n"
      "  TRACK 03 AUDIO\n    INDEX 00 10:13:02\n    INDEX 01 10:14:60\n"
      "  TRACK 04 AUDIO\n    INDEX 00 14:50:07\n    INDEX 01 14:50:17\n"
      "  TRACK 05 AUDIO\n    INDEX 00 17:18:42\n    INDEX 01 17:20:47\n"
      "  TRACK 06 AUDIO\n    INDEX 00 19:43:06\n    INDEX 01 19:43:10\n"
      "  TRACK 07 AUDIO\n    INDEX 00 24:25:07\n    INDEX 01 24:26:41\n"
      "  TRACK 08 AUDIO\n    INDEX 00 28:56:00\n    INDEX 01 28:56:09\n"
      "  TRACK 09 AUDIO\n    INDEX 00 32:38:11\n    INDEX 01 32:40:45\n"
      "  TRACK 10 AUDIO\n    INDEX 00 36:01:58\n    INDEX 01 36:02:04\n"
      "  TRACK 11 AUDIO\n    INDEX 00 40:08:30\n    INDEX 01 40:08:53\n"
      "  TRACK 12 AUDIO\n    INDEX 00 43:59:51\n    INDEX 01 44:00:27\n"
      "  TRACK 13 AUDIO\n    INDEX 00 48:35:63\n    INDEX 01 48:36:71\n";
  const struct {
    const std::string& sheet;
    std::int64_t wave_sectors;
    const char* id;
    std::int32_t track_1;  // its copy: to track 2's INDEX 01, none of a hidden track
  } cases[] = {
      {bloc, 227996, "dBAR-013-001af2de-0105994e-ad0be00d.bin", 19649},
      {cure, 238034, "dBAR-013-0019d4c3-00fe8924-b90c650d.bin", 28324},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_data_file(dir.path() / "data.wav", c.wave_sectors);
    const OpenedDisc disc = open(dir.write("disc.cue", c.sheet));
    EXPECT_EQ(disc.id, c.id);
    EXPECT_EQ(disc.copies.front(), c.track_1) << c.id;
  }
}

// EAC's styles of one disc (whipper's surferrosa.eac.*.cue): 32 sectors of hidden track one
// audio, 45 sectors of pregap before track 3, a file per track in a folder that EAC names
// with a backslash. Each gives the disc's id; the CDDB part is the one EAC wrote in the
// sheets (REM DISCID 350CAA15).
TEST(CueDiscIds, OfEveryStyleOfEacSheetAreThoseOfTheDisc) {
  // Each track from INDEX 01 to the next track's pregap, as whipper's TOC file of the disc
  // gives them; the two pregaps.
  const std::vector<std::int64_t> body = {13735, 9375, 8080,  6758,  17620, 11390, 17505,
                                          10255, 8420, 8042,  22938, 7657,  9068,  14575,
                                          13027, 7600, 11250, 10088, 10290, 13557, 11888};
  const std::int64_t hidden = 32, gap3 = 45;
  enum Style { single, corrected, current_gap, left_out };
  const struct {
    const char* name;
    Style style;
  } styles[] = {{"single file", single},
                {"gaps corrected (each file opens with its pregap)", corrected},
                {"current gap / noncompliant (a pregap ends the file before)", current_gap},
                {"gaps left out (PREGAP)", left_out}};
  for (const auto& [name, style] : styles) {
    TempDir dir;
    std::string sheet = "REM DISCID 350CAA15\nREM COMMENT \"ExactAudioCopy v0.99pb4\"\n";
    if (style == single) {
      std::int64_t total = hidden + gap3;
      for (std::int64_t b : body) total += b;
      write_data_file(dir.path() / "Range.wav", total);
      sheet += "FILE \"Range.wav\" WAVE\n";
      std::int64_t at = hidden;
      for (std::size_t i = 0; i < body.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        sheet += "  TRACK " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " AUDIO\n";
        if (n == 1) sheet += "    INDEX 00 00:00:00\n";
        if (n == 3) sheet += "    INDEX 00 " + msf(at) + "\n", at += gap3;
        sheet += "    INDEX 01 " + msf(at) + "\n";
        at += body[i];
      }
    } else {
      for (std::size_t i = 0; i < body.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        std::int64_t sectors = body[i];
        if (style == corrected && n == 1) sectors += hidden;
        if (style == corrected && n == 3) sectors += gap3;
        if (style == current_gap && n == 2) sectors += gap3;
        write_data_file(dir.path() / "Surfer Rosa" / (number + " - Pixies.wav"), sectors);
        const std::string file = "FILE \"Surfer Rosa\\" + number + " - Pixies.wav\" WAVE\n";
        if (!(style == current_gap && n == 3)) sheet += file;
        sheet += "  TRACK " + number + " AUDIO\n";
        if (style == corrected && (n == 1 || n == 3))
          sheet += "    INDEX 00 00:00:00\n    INDEX 01 " + msf(n == 1 ? hidden : gap3) + "\n";
        else if (style == current_gap && n == 3)
          sheet += "    INDEX 00 " + msf(body[1]) + "\n" + file + "    INDEX 01 00:00:00\n";
        else if (style != corrected && (n == 1 || n == 3))
          sheet += "    PREGAP " + msf(n == 1 ? hidden : gap3) + "\n    INDEX 01 00:00:00\n";
        else
          sheet += "    INDEX 01 00:00:00\n";
        if (n == 11) sheet += "    INDEX 02 00:44:70\n";
      }
    }
    OpenedDisc disc;
    try {
      disc = open(dir.write("disc.cue", sheet));
    } catch (const CdclipFailure& f) {
      ADD_FAILURE() << name << ": " << f.reason;
      continue;
    }
    EXPECT_EQ(disc.id, "dBAR-021-0028d8db-0273910f-350caa15.bin") << name;
    // Track 2 ends with the pregap of track 3 where the image holds it, and without it
    // where the sheet gives it as PREGAP silence.
    ASSERT_EQ(disc.copies.size(), 21u) << name;
    EXPECT_EQ(disc.copies[0], body[0]) << name;
    EXPECT_EQ(disc.copies[1], body[1] + (style == left_out ? 0 : gap3)) << name;
  }
}

// ARver's enhanced CD (doc/data_track.md, "Liquid"): ten audio tracks, then a data track in
// a second session. dBpoweramp and EAC give 010-00164419-00b9f6e2-9e11600b; the last audio
// track is 22880 sectors, not the 34280 that would run on through the session gap.
TEST(CueDiscIds, OfAnEnhancedCdCountTheSessionGapAndTheDataTrack) {
  const std::vector<std::int64_t> starts = {0,      12617,  40337,  63075,  93260,
                                            117965, 151715, 184190, 215110, 247305};
  const std::int64_t audio_end = 270185, data_start = 281585, lead_out = 333651;
  std::string audio_tracks;
  for (std::size_t i = 0; i < starts.size(); ++i)
    audio_tracks += "  TRACK " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
                    " AUDIO\n    INDEX 01 " + msf(starts[i]) + "\n";
  const struct {
    const char* name;
    std::string sheet;
    std::vector<std::pair<const char*, std::int64_t>> files;
  } cases[] = {
      {"one image holding the session gap as the data track's INDEX 00",
       "FILE \"disc.bin\" BINARY\n" + audio_tracks + "  TRACK 11 MODE1/2352\n    INDEX 00 " +
           msf(audio_end) + "\n    INDEX 01 " + msf(data_start) + "\n",
       {{"disc.bin", lead_out}}},
      {"REM SESSION 02 and a file of its own for the data",
       "REM SESSION 01\nFILE \"audio.bin\" BINARY\n" + audio_tracks +
           "REM SESSION 02\nFILE \"data.bin\" BINARY\n  TRACK 11 MODE1/2352\n"
           "    INDEX 01 00:00:00\n",
       {{"audio.bin", audio_end}, {"data.bin", lead_out - data_start}}},
      {"the data track straight after the audio in one image",
       "FILE \"disc.bin\" BINARY\n" + audio_tracks + "  TRACK 11 MODE1/2352\n    INDEX 01 " +
           msf(audio_end) + "\n",
       {{"disc.bin", audio_end + lead_out - data_start}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [file, sectors] : c.files) write_data_file(dir.path() / file, sectors, false);
    const OpenedDisc disc = open(dir.write("disc.cue", c.sheet));
    EXPECT_EQ(disc.id, "dBAR-010-00164419-00b9f6e2-9e11600b.bin") << c.name;
    ASSERT_EQ(disc.copies.size(), 11u) << c.name;
    EXPECT_EQ(disc.copies[9], 22880) << c.name;
  }
}

// ARver's mixed-mode CD (a game disc): its data track first, 28 audio tracks after it in
// the one session; EAC gives 028-00517a54-05a845d2-af0da31d.
TEST(CueDiscIds, OfAMixedModeCdLeaveItsDataTrackOutOfTheAudioSums) {
  const std::vector<std::int64_t> starts = {
      150,    66728,  76502,  85963,  93760,  104048, 116066, 124743, 134206, 142916,
      151852, 160720, 169425, 178731, 188459, 196711, 206354, 214845, 223686, 225746,
      226384, 232668, 239447, 239931, 244989, 254264, 260066, 261222, 261674};
  std::string sheet = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  for (std::size_t i = 1; i < starts.size(); ++i)
    sheet += "  TRACK " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
             " AUDIO\n    INDEX 01 " + msf(starts[i] - 150) + "\n";
  TempDir dir;
  write_data_file(dir.path() / "game.bin", 261976 - 150, false);
  EXPECT_EQ(open(dir.write("disc.cue", sheet)).id, "dBAR-028-00517a54-05a845d2-af0da31d.bin");
}

}  // namespace
}  // namespace tunecut::cdclip
