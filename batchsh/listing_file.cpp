// The format of a kept directory listing.
#include "batchsh/listing_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace tunecut::batchsh {
namespace {

constexpr std::string_view format_line = "batchsh directory listing 1\n";
constexpr std::size_t checksum_line_bytes = 17;  // 16 hex digits and a newline

// A sum that a torn or damaged file fails: FNV-1a's step over 8 bytes at a time, then over
// the bytes left. Each step is one-to-one in the sum, so any one changed word changes it.
std::uint64_t checksum(std::string_view bytes) {
  constexpr std::uint64_t prime = 0x100000001b3;
  std::uint64_t sum = 0xcbf29ce484222325;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    sum = (sum ^ word) * prime;
  }
  for (; at < bytes.size(); ++at) sum = (sum ^ static_cast<unsigned char>(bytes[at])) * prime;
  return sum;
}

std::string hex16(std::uint64_t value) {
  std::string digits(16, '0');
  for (std::size_t i = 16; i-- > 0; value >>= 4) digits[i] = "0123456789abcdef"[value & 15];
  return digits;
}

template <typename Number>
void append_number(std::string& bytes, Number number, std::string_view then = "") {
  char digits[24];
  bytes.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  bytes += then;
}

bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::string listing_file_name(const DirectoryStamp& stamp) {
  std::string name;
  append_number(name, stamp.device, "-");
  append_number(name, stamp.inode);
  return name;
}

std::string encode_listing(const DirectoryStamp& stamp, const std::vector<std::string>& names) {
  std::size_t name_bytes = 0;
  for (const auto& name : names) name_bytes += name.size() + 1;
  std::string bytes(format_line);
  append_number(bytes, stamp.device, " ");
  append_number(bytes, stamp.inode, " ");
  append_number(bytes, stamp.mtime_ns, " ");
  append_number(bytes, stamp.ctime_ns, " ");
  append_number(bytes, names.size(), " ");
  append_number(bytes, name_bytes, "\n");
  bytes.reserve(bytes.size() + name_bytes + checksum_line_bytes);
  for (const auto& name : names) {
    bytes += name;
    bytes += '\0';
  }
  bytes += hex16(checksum(bytes));
  bytes += '\n';
  return bytes;
}

std::optional<std::vector<std::string>> decode_listing(std::string_view bytes,
                                                       const DirectoryStamp& stamp) {
  if (!bytes.starts_with(format_line)) return std::nullopt;
  const std::size_t head_end = bytes.find('\n', format_line.size());
  if (head_end == std::string_view::npos || head_end + 1 + checksum_line_bytes > bytes.size())
    return std::nullopt;
  std::string_view body =
      bytes.substr(head_end + 1, bytes.size() - checksum_line_bytes - (head_end + 1));
  if (!body.empty() && body.back() != '\0') return std::nullopt;
  std::vector<std::string> names;
  while (!body.empty()) {
    const std::size_t end = body.find('\0');
    const std::string_view name = body.substr(0, end);
    if (!is_entry_name(name)) return std::nullopt;
    names.emplace_back(name);
    body.remove_prefix(end + 1);
  }
  // The stamp, the counts and the checksum hold when the file is what would be written.
  if (encode_listing(stamp, names) != bytes) return std::nullopt;
  return names;
}

}  // namespace tunecut::batchsh
