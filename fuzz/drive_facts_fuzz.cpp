// Fuzzes the reader of the drive's facts kept in the cache folder. Input: an entry's text;
// the TOC it is read for is the one its second line names. Invariants: an entry taken is
// written again as an entry that reads back as the same facts, each pregap a positive
// number of sectors of a track from 1 to 99, only when the pregaps are known.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cdclip/drive/drive_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tunecut::cdclip;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string key;
  const std::size_t first_end = text.find('\n');
  if (first_end != std::string_view::npos) {
    const std::string_view second =
        text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end - 1);
    if (second.starts_with("toc ")) key = std::string(second.substr(4));
  }
  const auto kept = decode_drive_facts(text, key);
  if (!kept) return 0;
  for (const auto& [track, sectors] : kept->facts.pregaps)
    if (track < 1 || track > 99 || sectors < 1 || !kept->facts.pregaps_known) std::abort();
  const std::string again = encode_drive_facts(kept->facts, key, kept->written_unix_seconds);
  const auto reread = decode_drive_facts(again, key);
  if (!reread || reread->written_unix_seconds != kept->written_unix_seconds ||
      encode_drive_facts(reread->facts, key, reread->written_unix_seconds) != again)
    std::abort();
  return 0;
}
