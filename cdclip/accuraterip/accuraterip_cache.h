// The database's answers kept on disk, one file per disc named by its id, so that the
// runs of cdclip for the tracks of one disc ask the database once. Failures are kept too,
// for a shorter while, so that tracks without a network do not each wait for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/sys/cache_folder.h"
#include "cdclip/accuraterip/accuraterip_answer.h"

namespace tunecut::cdclip {

struct CacheEntry {
  DatabaseState state = DatabaseState::unreachable;  // found, not_in_database or unreachable
  std::vector<std::uint8_t> body;                    // the database's file, when found
  std::int64_t written_unix_seconds = 0;
};

// How long an entry counts: a day for what the database said (it changes slowly, and a
// day covers copying a disc again); ten minutes for a failure, enough for the tracks of a
// disc to go by with one wait, short enough that a network that comes back is soon used.
std::chrono::seconds cache_lifetime(DatabaseState state);

// Written at most a lifetime ago, and not in the future.
bool is_fresh(const CacheEntry& entry, std::int64_t now_unix_seconds);

// A first line naming the format, the state and the time on lines of their own, then the
// body as it came.
std::vector<std::uint8_t> encode_cache_entry(const CacheEntry& entry);
// nullopt for anything encode_cache_entry did not write.
std::optional<CacheEntry> decode_cache_entry(std::span<const std::uint8_t> bytes);

// $XDG_CACHE_HOME/cdclip when that is an absolute path, else $HOME/.cache/cdclip;
// nullopt without either.
std::optional<std::filesystem::path> cache_folder_path(const char* xdg_cache_home,
                                                       const char* home);

// The folder of the entries, made private (mode 0700) when it is opened; an entry is
// written under a temporary name and renamed, so a reader sees an old one or a new one,
// never a part. A folder that cannot be made or that another user owns keeps nothing.
class CacheFolder {
 public:
  explicit CacheFolder(const std::filesystem::path& folder) : folder_(folder.string()) {}

  bool is_open() const { return folder_.is_open(); }
  // The entry named `name`; nullopt when there is none or it cannot be read.
  std::optional<CacheEntry> load(const std::string& name) const;
  // false when it could not be written.
  bool store(const std::string& name, const CacheEntry& entry) const;

 private:
  sys::CacheFolder folder_;
};

}  // namespace tunecut::cdclip
