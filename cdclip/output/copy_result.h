// What a copy of a track leaves for the final line: the sums of the WAV file's audio, the
// test pass's CRC-32, the reader, the re-reads, and the notes that go before the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

struct CopyResult {
  std::uint64_t data_bytes = 0;             // of the WAV file's audio
  Sums sums;                                // of the WAV file's audio
  std::optional<std::uint32_t> test_crc32;  // of a drive's second pass as it was read, if one was
  // 'drive VENDOR MODEL REV, read offset +667'; empty for an image.
  std::string reader;
  std::vector<std::string> notes;  // for standard error, before the final line
  std::int64_t sectors_asked = 0;  // of a drive, both passes and re-reads; 0 for an image
  // Of a drive's second pass: the sectors read again alone until two reads agreed, and of
  // those the ones whose agreed audio replaced the first pass's in the file.
  std::int32_t reread_sectors = 0;
  std::int32_t replaced_sectors = 0;
};

}  // namespace tunecut::cdclip
