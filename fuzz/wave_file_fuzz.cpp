// Fuzzes the reading of a cue sheet's WAVE data file (and of whatever its content shows it
// to be). Input: the file. Invariants: a refusal is one line; an accepted file holds no
// more audio than its size, and every whole sector of it reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wave_file.h"
#include "cdclip/image/data_file_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tunecut::cdclip;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const bool is_wave = size >= 12 && std::string(bytes.begin(), bytes.begin() + 4) == "RIFF" &&
                       std::string(bytes.begin() + 8, bytes.begin() + 12) == "WAVE";
  std::unique_ptr<DataFileAudio> audio;
  try {
    audio = open_data_file_audio(image_bytes_in_memory("f.wav", bytes), "WAVE");
  } catch (const CdclipFailure& f) {
    if (f.reason.empty() || f.reason.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
  }
  if (!is_wave) return 0;  // a FLAC file: its own target fuzzes it
  if (audio->bytes() > size) std::abort();
  std::vector<std::uint8_t> sector(bytes_per_sector);
  for (std::uint64_t at = 0; at + bytes_per_sector <= audio->bytes(); at += bytes_per_sector)
    audio->read(at, sector);
  const std::string damage = audio->damaged_end();
  if (damage.find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
