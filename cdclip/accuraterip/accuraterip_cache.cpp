// The cache entries' format, their lifetimes, where the cache folder is, and the entries
// kept in it.
#include "cdclip/accuraterip/accuraterip_cache.h"

#include <algorithm>
#include <string_view>

namespace tunecut::cdclip {
namespace {

// Converts cache entries to and from a short text head followed by raw bytes, judges their age,
// and moves them through sys::CacheFolder. CacheFolder::store encodes before it writes and load
// decodes after it reads, so the two directions must change together, and a new layout needs a new
// format_line for old entries to be refused. load does not look at the age: its caller has to pass
// the entry to is_fresh.
constexpr std::string_view format_line = "cdclip AccurateRip cache 1\n";

// Larger files are no entry of ours: the largest answer kept, and its head.
constexpr std::size_t most_entry_bytes = 1 << 20;

// These words must match the ones decode_cache_entry compares with. Any other state, off included,
// is written as unreachable.
const char* state_word(DatabaseState state) {
  switch (state) {
    case DatabaseState::found:
      return "found";
    case DatabaseState::not_in_database:
      return "not-in-database";
    default:
      return "unreachable";
  }
}

// The next line of `text` from `at`, without its newline; nullopt when no newline ends it.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(at, end - at);
  // Moves just past the newline, so that after the state and the time `at` marks where the body
  // begins.
  at = end + 1;
  return line;
}

}  // namespace

std::chrono::seconds cache_lifetime(DatabaseState state) {
  using namespace std::chrono_literals;
  if (state == DatabaseState::found || state == DatabaseState::not_in_database) return 24h;
  return 10min;
}

bool is_fresh(const CacheEntry& entry, std::int64_t now_unix_seconds) {
  const std::int64_t age = now_unix_seconds - entry.written_unix_seconds;
  // The upper end is exclusive: a found entry counts at 86399 seconds and no longer at 86400.
  return age >= 0 && age < cache_lifetime(entry.state).count();
}

std::vector<std::uint8_t> encode_cache_entry(const CacheEntry& entry) {
  const std::string head = std::string(format_line) + state_word(entry.state) + "\n" +
                           std::to_string(entry.written_unix_seconds) + "\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  // A body is dropped for the other states, because decoding refuses bytes after their head.
  if (entry.state == DatabaseState::found)
    bytes.insert(bytes.end(), entry.body.begin(), entry.body.end());
  return bytes;
}

std::optional<CacheEntry> decode_cache_entry(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!text.starts_with(format_line)) return std::nullopt;
  std::size_t at = format_line.size();
  const auto state = next_line(text, at);
  const auto time = next_line(text, at);
  // Eighteen digits stay below 10^18, which fits a signed 64-bit number, so the loop below cannot
  // overflow. A sign or a space is refused.
  if (!state || !time || time->empty() || time->size() > 18 ||
      !std::all_of(time->begin(), time->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  CacheEntry entry;
  for (const char c : *time)
    entry.written_unix_seconds = entry.written_unix_seconds * 10 + (c - '0');
  if (*state == "found")
    entry.state = DatabaseState::found;
  else if (*state == "not-in-database")
    entry.state = DatabaseState::not_in_database;
  else if (*state == "unreachable")
    entry.state = DatabaseState::unreachable;
  else
    return std::nullopt;
  // The body may hold newlines and zero bytes, so it is taken by offset up to the end, not line by
  // line.
  if (entry.state == DatabaseState::found)
    entry.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  else if (at != bytes.size())
    return std::nullopt;
  return entry;
}

std::optional<std::filesystem::path> cache_folder_path(const char* xdg_cache_home,
                                                       const char* home) {
  const auto folder = sys::user_cache_folder(xdg_cache_home, home, "cdclip");
  if (!folder) return std::nullopt;
  return std::filesystem::path(*folder);
}

std::optional<CacheEntry> CacheFolder::load(const std::string& name) const {
  const auto bytes = folder_.read(name, most_entry_bytes);
  if (!bytes) return std::nullopt;
  return decode_cache_entry(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

bool CacheFolder::store(const std::string& name, const CacheEntry& entry) const {
  const std::vector<std::uint8_t> bytes = encode_cache_entry(entry);
  return folder_.write(name,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tunecut::cdclip
