// Writes the enhanced and mixed-mode CDs of the tests.
#include "testing/cdclip/data_track_discs.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tunecut::cdclip {
namespace {

// Long enough for a drive's copy to read far enough from each track to empty its cache.
constexpr std::int32_t first_audio = 1500, second_audio = 1800;
// Comes to 3300 sectors, 00:44:00 on the sheet, which is where write_disc_image puts the data
// track's INDEX 01.
constexpr std::int32_t audio_sectors = first_audio + second_audio;
constexpr std::int32_t session_gap = 11400;

// Splits a sector count at 75 sectors a second: 14700 sectors are 196 seconds, so 03:16:00.
std::string msf(std::int64_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(sectors / 75 / 60),
                static_cast<int>(sectors / 75 % 60), static_cast<int>(sectors % 75));
  return text;
}

// Binary mode keeps the line ends as they were written, which the exact search in
// write_enhanced_cd needs. A file that cannot be opened gives an empty string, so the search then
// throws.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the stream, so a write that fails late still shows in the test below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

DiscImageFiles write_enhanced_cd(const std::filesystem::path& folder) {
  // The gap is written as part of the data track, 11440 sectors in all, so that the data file has
  // real bytes for it.
  DiscImageLayout layout{{first_audio, second_audio, session_gap + 40}, {3}, "enhanced.cue", ""};
  DiscImageFiles files = write_disc_image(folder, layout);
  std::string sheet = read_text(files.cue);
  // Has to match the sheet of write_disc_image byte for byte, spaces and line ends included.
  const std::string data = "  TRACK 03 MODE1/2352\n    INDEX 01 " + msf(audio_sectors) + "\n";
  const std::size_t at = sheet.find(data);
  if (at == std::string::npos) throw std::runtime_error("enhanced CD: no data track");
  // Only the sheet changes: INDEX 01 moves from 00:44:00 to 03:16:00, leaving 40 sectors after it.
  // track_offset_bytes in the result still gives the start of the gap for track 3.
  sheet.replace(at, data.size(),
                "REM SESSION 02\n  TRACK 03 MODE1/2352\n    INDEX 00 " + msf(audio_sectors) +
                    "\n    INDEX 01 " + msf(audio_sectors + session_gap) + "\n");
  write_text(files.cue, sheet);
  return files;
}

std::filesystem::path write_enhanced_cd_toc(const DiscImageFiles& files) {
  // The last audio track runs on over the session gap up to the data track's pregap.
  const std::string bin = "\"" + files.bin.filename().string() + "\"";
  std::filesystem::path toc = files.cue.parent_path() / "enhanced.toc";
  // The lengths have to add up to the data's place in the file: 1500 + 13050 audio sectors and 150
  // of ZERO make 14700, and the DATAFILE offset is 14700 * 2352 = 34574400 bytes.
  write_text(toc, "CD_ROM\nTRACK AUDIO\nFILE " + bin + " SWAP 0 " + msf(first_audio) +
                      "\nTRACK AUDIO\nFILE " + bin + " SWAP " + msf(first_audio) + " " +
                      msf(second_audio + session_gap - 150) +
                      "\nTRACK MODE1_RAW\nZERO MODE1_RAW 00:02:00\nDATAFILE " + bin + " #" +
                      std::to_string(std::int64_t{audio_sectors + session_gap} * 2352) + " " +
                      msf(40) + "\nSTART 00:02:00\n");
  return toc;
}

DiscImageFiles write_mixed_mode_cd(const std::filesystem::path& folder) {
  DiscImageLayout layout{{300, first_audio, second_audio}, {1}, "mixed.cue", ""};
  // Applies to the tracks after the first: track 2 gets INDEX 00 at sector 280 (00:03:55) and
  // INDEX 01 at 300 (00:04:00). Its pregap therefore holds bytes of the data track.
  layout.pregap_sectors = 20;
  return write_disc_image(folder, layout);
}

}  // namespace tunecut::cdclip
