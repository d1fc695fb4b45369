// Fuzzes opening any bytes as a disc image, as cdclip opens CDCLIP_DEVICE, and reading
// its tracks. Input: one byte that picks the file's name (an NRG, a TOC file, a BIN, a
// name without an ending), then the file's bytes. Invariants: no crash, no sanitizer
// finding; a refusal has a reason; an NRG image that opens gives only sectors
// that the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/open_disc.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path made = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "disc_image_fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tunecut::cdclip;
  if (size == 0) return 0;
  static const char* const names[] = {"image.nrg", "image.toc", "image.bin", "image"};
  const std::filesystem::path path = folder() / names[data[0] % 4];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  try {
    const auto disc = open_disc(path.string(), {});
    // A disc of at most a few tracks, each read whole but never past a bound.
    std::vector<std::uint8_t> buffer(sector_bytes(16));
    for (int t = disc->first_track(); t <= disc->last_track() && t < disc->first_track() + 4; ++t) {
      const TrackSpan span = disc->track(t);
      if (!span.is_audio) continue;
      const std::int32_t length = std::min<std::int32_t>(span.length_sectors, 64);
      for (std::int32_t s = 0; s < length; s += 16) {
        const SectorsRead got =
            disc->read(span, span.first_sector + s, std::min(16, length - s), buffer);
        if (got.fault != ReadFault::none) break;
        if (data[0] % 4 == 0)
          for (std::int32_t k = 0; k < got.sectors; ++k) {
            const std::string sector(reinterpret_cast<const char*>(buffer.data()) + sector_bytes(k),
                                     bytes_per_sector);
            if (bytes.find(sector) == std::string::npos) std::abort();
          }
      }
    }
  } catch (const CdclipFailure& failure) {
    if (failure.reason.empty()) std::abort();
  }
  std::filesystem::remove(path);
  return 0;
}
