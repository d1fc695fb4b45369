// The AccurateRip drive offset list (DriveOffsets.bin, beside the database's disc files):
// the read offset that others measured for each drive model, read from its records.
//
// The file is a run of records of 69 bytes each, nothing before or between them:
//   bytes 0-1    the read offset in samples, a signed 16-bit number, little-endian;
//   bytes 2-33   the drive's name, ASCII: 'VENDOR - MODEL' (the INQUIRY vendor and
//                product, each without the blanks that pad them, the product's inner
//                blanks kept, as in 'PIONEER - BD-RW   BDR-X13U'), or '- MODEL' for a drive
//                without a vendor; the rest of the 32 bytes NULs or blanks;
//   bytes 34-68  what else the list keeps of the drive, not read here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut::cdclip {

inline constexpr std::size_t drive_offset_record_bytes = 69;
inline constexpr int most_drive_list_offset = 2940;

struct DriveOffsetRecord {
  std::string vendor;  // empty for a drive without one
  std::string model;
  int offset = 0;
};

// The records of `bytes` that parse: an ASCII name with a model, of at most 8 and 16
// characters, and an offset within -2940..+2940; any other record is left out. nullopt when
// the bytes are no whole number of records, or none.
std::optional<std::vector<DriveOffsetRecord>> parse_drive_offset_list(
    std::span<const std::uint8_t> bytes);

// The offset of the drive that names itself `vendor` and `model` in its INQUIRY answer,
// compared as the list names drives: without the blanks around each, ASCII case aside.
std::optional<int> listed_offset(const std::vector<DriveOffsetRecord>& records,
                                 std::string_view vendor, std::string_view model);

}  // namespace tunecut::cdclip
