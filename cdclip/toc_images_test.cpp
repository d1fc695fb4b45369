// TOC images laid out and read against cdrdao's own reading of them (cdrdao show-toc and
// show-data): TOC files shaped as cdrdao read-toc writes them, raw files in both byte
// orders, WAVE files, an enhanced CD, and the TOC files of real discs with their ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/disc_addresses.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/toc_file.h"
#include "cdclip/open_disc.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

using Bytes = std::vector<std::uint8_t>;

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes swapped(Bytes bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A WAVE file of CD audio around `samples`, with a LIST chunk before its data chunk, so
// its header is longer than 44 bytes.
Bytes wave_file(const Bytes& samples) {
  Bytes out = {'R', 'I', 'F', 'F'};
  put32(out, static_cast<std::uint32_t>(4 + 24 + 12 + 8 + samples.size()));
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, 16);
  for (std::uint32_t v : {0x00020001u, 44100u, 176400u, 0x00100004u}) put32(out, v);
  for (char c : std::string("LIST")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, 4);
  for (char c : std::string("INFO")) out.push_back(static_cast<std::uint8_t>(c));
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, static_cast<std::uint32_t>(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

std::string cdrdao(const std::string& command, const fs::path& toc) {
  tunecut::testing::ProgramRun run;
  run.argv = {"/usr/bin/cdrdao", command, "--force", toc.filename().string()};
  run.cwd = toc.parent_path();
  const auto result = tunecut::testing::run_program(run);
  EXPECT_EQ(result.exit_code, 0) << "cdrdao " << command << ": " << result.err;
  return result.out;
}

struct CdrdaoTrack {
  std::int32_t start = 0, end = 0;
};

// The START and END of every track that cdrdao show-toc prints, in sectors.
std::vector<CdrdaoTrack> cdrdao_layout(const fs::path& toc) {
  std::vector<CdrdaoTrack> tracks;
  std::istringstream lines(cdrdao("show-toc", toc));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('('), close = line.find(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::int32_t sectors = std::stoi(line.substr(open + 1, close - open - 1));
    if (line.find("START") != std::string::npos) tracks.push_back({sectors, 0});
    if (line.find("END") != std::string::npos && !tracks.empty()) tracks.back().end = sectors;
  }
  return tracks;
}

// The disc's samples as cdrdao show-data prints them, as the bytes of CD audio.
Bytes cdrdao_audio(const fs::path& toc) {
  Bytes out;
  const std::string text = cdrdao("show-data", toc);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    long index = 0;
    char colon = 0;
    int left = 0, right = 0;
    if (!(fields >> index >> colon >> left >> right) || colon != ':') continue;
    for (int v : {left, right}) {
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
      out.push_back(static_cast<std::uint8_t>(u & 0xff));
      out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  }
  return out;
}

Bytes copy_of(Disc& disc, int number) {
  const TrackSpan span = disc.track(number);
  Bytes out(sector_bytes(span.length_sectors));
  const SectorsRead read = disc.read(span, span.first_sector, span.length_sectors, out);
  EXPECT_EQ(read.sectors, span.length_sectors) << "track " << number << ": " << read.detail;
  return out;
}

std::unique_ptr<Disc> opened(const fs::path& toc) {
  try {
    return open_disc(toc.string(), {});
  } catch (const CdclipFailure& f) {
    ADD_FAILURE() << toc << ": " << f.reason;
    return nullptr;
  }
}

struct Shape {
  const char* name;
  std::string toc;
  std::vector<std::int32_t> lengths;  // of every track's copy, in sectors
};

// Writes the data files that the shapes read.
void write_data_files(const fs::path& dir) {
  write_bytes(dir / "data.wav", wave_file(track_audio(1, 135)));
  write_bytes(dir / "be.raw", swapped(track_audio(2, 60)));
  Bytes le(100, 0xA5);  // bytes before the audio, skipped by #100
  const Bytes audio = track_audio(3, 30);
  le.insert(le.end(), audio.begin(), audio.end());
  write_bytes(dir / "le.raw", le);
  write_bytes(dir / "swapped.wav", wave_file(swapped(track_audio(4, 10))));
}

TEST(TocImages, LaysOutAndReadsEveryShapeAsCdrdaoDoes) {
  const Shape shapes[] = {
      {"as cdrdao read-toc writes it: hidden track one, CD-TEXT, pregaps, START on the last track",
       "CD_DA\n\nCATALOG \"0602517818866\"\n"
       "CD_TEXT {\n  LANGUAGE_MAP {\n    0: 9\n  }\n  LANGUAGE 0 {\n"
       "    TITLE \"A {DISC}\"\n    PERFORMER \"SOMEONE\"\n"
       "    SIZE_INFO { 1,  1, 20,  0, 16,  3,  0,  0,  0,  0,  1,  0}\n  }\n}\n\n"
       "// Track 1\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n"
       "ISRC \"GBUM70808708\"\nCD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"ONE\"\n  }\n}\n"
       "SILENCE 00:00:20\nFILE \"data.wav\" 0 00:00:40\nSTART 00:00:20\n\n"
       "// Track 2\nTRACK AUDIO\nCOPY\nPRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n"
       "FILE \"data.wav\" 00:00:40 00:00:35\nSTART 00:00:05\n\n"
       "// Track 3\nTRACK AUDIO\nSILENCE 00:00:07\nFILE \"data.wav\" 00:01:00 00:00:30\n"
       "START 00:00:07\nINDEX 00:00:10\n\n"
       "// Track 4\nTRACK AUDIO\nFILE \"data.wav\" 00:01:30 00:00:30\nSTART 00:00:12\n",
       // Track 1 ends with the pregap of track 2 that the file holds; track 2 without the
       // silence of track 3's pregap.
       {45, 30, 42, 18}},
      {"raw files big-endian, SWAP, #offset, parts in samples, PREGAP, a swapped WAVE file",
       "CD_DA\nTRACK AUDIO\nFILE \"be.raw\" 0 00:00:30\n"
       "TRACK AUDIO\nPREGAP 00:00:03\nAUDIOFILE \"le.raw\" SWAP #100 0 17640\nINDEX 00:00:10\n"
       "TRACK AUDIO\nFILE \"be.raw\" 17640 294\nSILENCE 294\nFILE \"be.raw\" 00:00:31\n"
       "TRACK AUDIO\nFILE \"swapped.wav\" SWAP 0\n",
       {30, 30, 30, 10}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    write_data_files(dir.path());
    const fs::path toc = dir.path() / "disc.toc";
    dir.write("disc.toc", shape.toc);
    const auto disc = opened(toc);
    if (!disc) continue;
    const std::vector<CdrdaoTrack> reference = cdrdao_layout(toc);
    const Bytes audio = cdrdao_audio(toc);
    ASSERT_EQ(disc->last_track(), static_cast<int>(reference.size()));
    EXPECT_EQ(disc->lead_out_sector(), reference.back().end);
    ASSERT_EQ(audio.size(), sector_bytes(reference.back().end));
    for (int n = 1; n <= disc->last_track(); ++n) {
      const TrackSpan span = disc->track(n);
      EXPECT_EQ(span.first_sector, reference[static_cast<std::size_t>(n - 1)].start) << n;
      EXPECT_EQ(span.length_sectors, shape.lengths[static_cast<std::size_t>(n - 1)]) << n;
      EXPECT_EQ(disc->missing_part(span), "") << n;
      const auto from =
          audio.begin() + static_cast<std::ptrdiff_t>(sector_bytes(span.first_sector));
      EXPECT_TRUE(copy_of(*disc, n) == Bytes(from, from + static_cast<std::ptrdiff_t>(
                                                              sector_bytes(span.length_sectors))))
          << "track " << n << " is not the audio cdrdao reads";
    }
  }
}

TEST(TocImages, EndsTheAudioOfAnEnhancedCdASessionGapBeforeItsDataTrack) {
  // As cdrdao read-toc writes a disc with a data session: the last audio track runs on to
  // the data track's pregap, over the gap between the sessions.
  TempDir dir;
  Bytes audio = track_audio(1, 60);
  audio.resize(sector_bytes(40 + 11475));
  write_bytes(dir.path() / "data.wav", wave_file(audio));
  write_bytes(dir.path() / "data_3", Bytes(std::size_t{20} * 2336, 0));
  dir.write("disc.toc",
            "CD_ROM_XA\n\nTRACK AUDIO\nFILE \"data.wav\" 0 00:00:40\n\n"
            "TRACK AUDIO\nFILE \"data.wav\" 00:00:40 02:33:00\nSTART 00:00:10\n\n"
            "TRACK MODE2_FORM_MIX\nNO COPY\nZERO MODE2_FORM_MIX 00:02:00\n"
            "DATAFILE \"data_3\" 00:00:20 // length in bytes: 46720\nSTART 00:02:00\n");
  const fs::path toc = dir.path() / "disc.toc";
  const auto disc = opened(toc);
  ASSERT_TRUE(disc);
  const std::vector<CdrdaoTrack> reference = cdrdao_layout(toc);
  ASSERT_EQ(reference.size(), 3u);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(disc->track(n).first_sector, reference[static_cast<std::size_t>(n - 1)].start);
  EXPECT_EQ(disc->lead_out_sector(), reference.back().end);
  EXPECT_FALSE(disc->track(3).is_audio);
  const TrackSpan last_audio = disc->track(2);
  EXPECT_EQ(last_audio.first_sector + last_audio.length_sectors,
            reference[2].start - session_gap_sectors);
  EXPECT_EQ(last_audio.length_sectors, 215);
  EXPECT_TRUE(copy_of(*disc, 1) == Bytes(audio.begin(), audio.begin() + sector_bytes(50)));
  // Nothing past the audio's end is read as track 2.
  Bytes out(bytes_per_sector);
  EXPECT_EQ(
      disc->read(last_audio, last_audio.first_sector + last_audio.length_sectors, 1, out).fault,
      ReadFault::unreadable);
}

// The data.wav (and data track file) that a TOC file of a real disc reads: sparse, as
// long as its last track needs.
void write_sparse_data_files(const fs::path& dir, const std::string& text) {
  const TocFile toc = read_toc_file(text, "x.toc");
  std::uint64_t wav_bytes = 0;
  for (const TocTrack& track : toc.tracks)
    for (const TocSource& source : track.sources) {
      if (source.kind == TocSourceKind::audio_file)
        wav_bytes = std::max(wav_bytes, source.start_bytes + source.length_bytes.value_or(0));
      if (source.kind == TocSourceKind::data_file) {
        std::ofstream(dir / source.file).close();
        fs::resize_file(dir / source.file, source.length_bytes.value_or(0));
      }
    }
  Bytes header = wave_file({});
  const std::uint64_t riff = header.size() - 8 + wav_bytes;
  for (int i = 0; i < 4; ++i) {
    header[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    header[header.size() - 4 + i] = static_cast<std::uint8_t>(wav_bytes >> (8 * i));
  }
  write_bytes(dir / "data.wav", header);
  fs::resize_file(dir / "data.wav", header.size() + wav_bytes);
}

std::string read_fixture(const std::string& name) {
  std::ifstream in(fs::path(CDCLIP_TEST_TOC_FILES) / name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// The fixture `name` in `dir` over sparse data files; its path.
fs::path place_fixture(const TempDir& dir, const std::string& name) {
  const std::string text = read_fixture(name);
  write_sparse_data_files(dir.path(), text);
  dir.write(name, text);
  return dir.path() / name;
}

TEST(TocImages, GiveTheIdsOfTheRealDiscs) {
  // The ids that whipper's tests give for these TOC files (the AccurateRip file names, or
  // the CDDB id of cd-discid on the disc), and the CDDB ids of EAC's sheets of the discs.
  const struct {
    const char* file;
    std::string id;  // a database file name, or a CDDB id alone
  } discs[] = {
      {"bloc.toc", "dBAR-013-001af2de-0105994e-ad0be00d.bin"},
      {"cure.toc", "dBAR-013-0019d4c3-00fe8924-b90c650d.bin"},
      {"ladyhawke.toc", "c60af50d"},
      {"totbl.fast.toc", "810b7b0b"},
      {"gentlemen.fast.toc", "810b7b0b"},
      {"breeders.toc", "be08990d"},
      {"surferrosa.toc", "350caa15"},
      {"strokes-someday.toc", "0200ba01"},
      {"capital.fast.toc", ""},  // read fast: track 1's pregap left out, so no id
      {"jose.toc", ""},          // CD-TEXT in Latin-1; no id known
  };
  for (const auto& d : discs) {
    SCOPED_TRACE(d.file);
    TempDir dir;
    const fs::path toc = place_fixture(dir, d.file);
    const auto disc = opened(toc);
    if (!disc) continue;
    const AccurateRipId id = accuraterip_id(disc_toc(*disc));
    char cddb[9];
    std::snprintf(cddb, sizeof cddb, "%08x", static_cast<unsigned>(id.cddb));
    if (!d.id.empty()) {
      EXPECT_EQ(d.id.size() == 8 ? std::string(cddb) : database_file_name(id), d.id);
    }
    // Where cdrdao puts every track.
    const std::vector<CdrdaoTrack> reference = cdrdao_layout(toc);
    ASSERT_EQ(disc->last_track(), static_cast<int>(reference.size()));
    for (int n = 1; n <= disc->last_track(); ++n)
      EXPECT_EQ(disc->track(n).first_sector, reference[static_cast<std::size_t>(n - 1)].start)
          << "track " << n;
    EXPECT_EQ(disc->lead_out_sector(), reference.back().end);
  }
}

TEST(TocImages, EndTheAudioOfEnhancedCdsWhereTheDiscsAudioSessionEnds) {
  // MusicBrainz gives where the audio session of these discs ends and where their data
  // track begins (from the lead-in): the TOC file's last audio track runs on over the gap
  // between the sessions, in a CD_ROM_XA disc of a MODE2 data track as in a CD_ROM disc of
  // a MODE1 one. capital.fast.toc, read fast, leaves out the pregap of track 1 (05:22:20,
  // 24170 sectors), and every address comes that much earlier.
  const struct {
    const char* file;
    int last_audio;
    std::int32_t audio_end, data_start;
  } discs[] = {{"ladyhawke.toc", 12, 195856, 207256},
               {"capital.fast.toc", 11, 197850 - 24170, 209250 - 24170}};
  for (const auto& d : discs) {
    SCOPED_TRACE(d.file);
    TempDir dir;
    const auto disc = opened(place_fixture(dir, d.file));
    ASSERT_TRUE(disc);
    const TrackSpan last_audio = disc->track(d.last_audio);
    EXPECT_EQ(last_audio.first_sector + last_audio.length_sectors, d.audio_end - 150);
    EXPECT_EQ(disc->track(d.last_audio + 1).first_sector, d.data_start - 150);
    EXPECT_FALSE(disc->track(d.last_audio + 1).is_audio);
  }
}

}  // namespace
}  // namespace tunecut::cdclip
