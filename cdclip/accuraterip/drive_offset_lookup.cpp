// The drive offset list through the cache, then over HTTP.
#include "cdclip/accuraterip/drive_offset_lookup.h"

#include "cdclip/accuraterip/accuraterip_cache.h"
#include "cdclip/accuraterip/drive_offset_list.h"

namespace tunecut::cdclip {
namespace {

// The list is some hundreds of KB; a cache entry holds at most 1 MiB with its head.
constexpr std::size_t most_list_bytes = std::size_t{1000} * 1024;

std::int64_t now_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool is_fresh_list_entry(const CacheEntry& entry, std::int64_t now) {
  const std::int64_t age = now - entry.written_unix_seconds;
  const std::chrono::seconds lifetime = entry.state == DatabaseState::found
                                            ? std::chrono::seconds(drive_list_lifetime)
                                            : cache_lifetime(DatabaseState::unreachable);
  return age >= 0 && age < lifetime.count();
}

std::optional<std::vector<DriveOffsetRecord>> drive_list(const AccurateRipSettings& settings,
                                                         const HttpGetter& get) {
  std::optional<CacheFolder> cache;
  if (settings.cache_folder) cache.emplace(*settings.cache_folder);
  const std::int64_t now = now_unix_seconds();
  if (cache) {
    if (const auto entry = cache->load(drive_offset_list_name);
        entry && is_fresh_list_entry(*entry, now)) {
      if (entry->state != DatabaseState::found) return std::nullopt;
      if (auto records = parse_drive_offset_list(entry->body)) return records;
      // A kept list that does not parse is not used; the list is asked for again.
    }
  }
  HttpLimits limits = settings.limits;
  limits.most_bytes = most_list_bytes;
  const HttpAnswer got = get(settings.base_url + "/" + drive_offset_list_name, limits);
  std::optional<std::vector<DriveOffsetRecord>> records;
  CacheEntry entry{DatabaseState::unreachable, {}, now};
  if (got.outcome == HttpAnswer::Outcome::body) {
    records = parse_drive_offset_list(got.body);
    if (records) {
      entry.state = DatabaseState::found;
      entry.body = got.body;
    }
  }
  if (cache && got.outcome != HttpAnswer::Outcome::stopped)
    cache->store(drive_offset_list_name, entry);
  return records;
}

}  // namespace

std::optional<int> drive_list_offset(const AccurateRipSettings& settings, std::string_view vendor,
                                     std::string_view model, const HttpGetter& get) {
  if (!settings.on) return std::nullopt;
  try {
    const auto records = drive_list(settings, get);
    if (!records) return std::nullopt;
    return listed_offset(*records, vendor, model);
  } catch (const std::exception&) {  // no memory for the list: no list
    return std::nullopt;
  }
}

}  // namespace tunecut::cdclip
