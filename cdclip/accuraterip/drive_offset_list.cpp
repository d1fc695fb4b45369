// Reads the drive offset list's records and finds a drive in them.
#include "cdclip/accuraterip/drive_offset_list.h"

#include <algorithm>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

// Cuts the list into records of fixed size, turns each into a vendor, a model and an offset, and
// looks a drive up among them. A record that cannot be read is dropped by itself; the list as a
// whole is refused only for a wrong size or when no record is left. Names are trimmed on both
// sides, and the lookup ignores ASCII case.
constexpr std::size_t name_at = 2;
constexpr std::size_t name_bytes = 32;
constexpr std::size_t most_vendor = 8;
constexpr std::size_t most_model = 16;

// Without the blanks, control characters and NULs around it.
std::string_view trimmed(std::string_view text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and pass for
  // padding.
  auto pad = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; };
  while (!text.empty() && pad(text.front())) text.remove_prefix(1);
  while (!text.empty() && pad(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<DriveOffsetRecord> parse_record(std::span<const std::uint8_t> record) {
  // Little-endian and signed: the bytes 87 FD give 0xFD87, which is -633.
  const auto raw = static_cast<std::int16_t>(record[0] | record[1] << 8);
  if (raw < -most_drive_list_offset || raw > most_drive_list_offset) return std::nullopt;
  std::string_view name(reinterpret_cast<const char*>(record.data() + name_at), name_bytes);
  // Without a NUL, find returns npos and the name takes all 32 bytes.
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  if (!std::all_of(name.begin(), name.end(),
                   [](char c) { return c >= ' ' && static_cast<unsigned char>(c) < 0x7f; }))
    return std::nullopt;
  std::string_view vendor, model;
  if (name.starts_with("- ")) {
    model = name.substr(2);
  } else {
    // The first separator splits, so "A - B - C" is vendor "A" and model "B - C".
    const std::size_t dash = name.find(" - ");
    if (dash == std::string_view::npos) return std::nullopt;
    vendor = name.substr(0, dash);
    model = name.substr(dash + 3);
  }
  vendor = trimmed(vendor);
  model = trimmed(model);
  // An empty vendor is allowed, an empty model is not.
  if (model.empty() || vendor.size() > most_vendor || model.size() > most_model)
    return std::nullopt;
  return DriveOffsetRecord{std::string(vendor), std::string(model), raw};
}

}  // namespace

std::optional<std::vector<DriveOffsetRecord>> parse_drive_offset_list(
    std::span<const std::uint8_t> bytes) {
  // Whole records only, so parse_record can index its span unchecked.
  if (bytes.empty() || bytes.size() % drive_offset_record_bytes != 0) return std::nullopt;
  std::vector<DriveOffsetRecord> records;
  for (std::size_t at = 0; at < bytes.size(); at += drive_offset_record_bytes)
    if (auto record = parse_record(bytes.subspan(at, drive_offset_record_bytes)))
      records.push_back(std::move(*record));
  if (records.empty()) return std::nullopt;
  return records;
}

std::optional<int> listed_offset(const std::vector<DriveOffsetRecord>& records,
                                 std::string_view vendor, std::string_view model) {
  const std::string v = sys::to_lower_ascii(std::string(trimmed(vendor)));
  const std::string m = sys::to_lower_ascii(std::string(trimmed(model)));
  if (m.empty()) return std::nullopt;
  // Of duplicate names, the first record wins.
  for (const DriveOffsetRecord& record : records)
    if (sys::to_lower_ascii(record.vendor) == v && sys::to_lower_ascii(record.model) == m)
      return record.offset;
  return std::nullopt;
}

}  // namespace tunecut::cdclip
