// Any text given to read_number: no crash, a finite value or error 6 or 13, and a value
// that fits a single writes as a text of 2 to 13 characters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/error/error.h"
#include "base/text/number_format.h"
#include "base/text/number_hold.h"
#include "base/text/number_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = tunecut::read_number(text);
  } catch (const tunecut::RaisedError& error) {
    if (error.number != 6 && error.number != 13) std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();
  try {
    float held = tunecut::to_single(value);
    std::size_t length = tunecut::format_number(held).size();
    if (length < 2 || length > 13) std::abort();
    if (std::fabs(value) < 65536) (void)tunecut::round_to_int16(tunecut::floor_number(held) / 2);
  } catch (const tunecut::RaisedError& error) {
    if (error.number != 6) std::abort();
  }
  return 0;
}
