// Fuzzes the NRG footer check alone, on files of any size without writing them. Input:
// eight bytes of the file's size (big-endian), then its last bytes. Invariants: no crash,
// no sanitizer finding; a refusal has a reason; the same tail gives the same answer.
#include <cdio/logging.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "cdclip/formats/nrg_footer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libcdio's CD-TEXT parser, which the check runs, warns on what it refuses; as in cdclip,
  // nothing of it is printed.
  static const bool quiet = (cdio_log_set_handler([](cdio_log_level_t, const char*) {}), true);
  (void)quiet;
  if (size < 8) return 0;
  std::uint64_t file_size = 0;
  for (int i = 0; i < 8; ++i) file_size = file_size << 8 | data[i];
  std::span<const std::uint8_t> tail(data + 8, size - 8);
  if (tail.size() > tunecut::cdclip::nrg_footer_max_bytes)
    tail = tail.subspan(tail.size() - tunecut::cdclip::nrg_footer_max_bytes);
  // A tail shorter than the most the check reads is the whole file; a full one ends a file
  // of any size from there on.
  if (tail.size() < tunecut::cdclip::nrg_footer_max_bytes || file_size < tail.size())
    file_size = tail.size();
  const auto first = tunecut::cdclip::nrg_footer_fault(tail, file_size);
  if (first && first->empty()) std::abort();
  if (tunecut::cdclip::nrg_footer_fault(tail, file_size) != first) std::abort();
  return 0;
}
