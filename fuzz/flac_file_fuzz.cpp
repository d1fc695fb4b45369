// Fuzzes the FLAC reader. Input: the file. Invariants: a refusal, at the start or at a
// read, is one line and a CdclipFailure; reads from the start, from a sample the input's
// last bytes choose, and at the end never crash or hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/image/flac_audio.h"

namespace {

void check_reason(const std::string& reason) {
  if (reason.empty() || reason.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tunecut::cdclip;
  std::unique_ptr<DataFileAudio> audio;
  try {
    audio = open_flac_audio(
        image_bytes_in_memory("f.flac", std::vector<std::uint8_t>(data, data + size)));
  } catch (const CdclipFailure& f) {
    check_reason(f.reason);
    return 0;
  }
  const std::uint64_t frames = audio->bytes() / frame_bytes;
  std::uint64_t chosen = 0;
  for (std::size_t i = size >= 4 ? size - 4 : 0; i < size; ++i) chosen = chosen << 8 | data[i];
  std::vector<std::uint8_t> out(sector_bytes(2));
  for (const std::uint64_t frame : {std::uint64_t{0}, std::uint64_t{588}, chosen % frames,
                                    frames - std::min<std::uint64_t>(frames, 1000)}) {
    const std::uint64_t count = std::min<std::uint64_t>(out.size() / frame_bytes, frames - frame);
    try {
      audio->read(frame * frame_bytes, std::span(out.data(), count * frame_bytes));
    } catch (const CdclipFailure& f) {
      check_reason(f.reason);
    }
  }
  check_reason(audio->damaged_end() + "-");
  return 0;
}
