// Directory listings kept from one run of batchsh to the next, so that the program search
// does not read /usr/bin again for every track: a file system that takes a directory's
// names from the user's cache while the directory's stamp is the one they were read under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/sys/cache_folder.h"
#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

// How long a directory must have stood still before a listing began for the listing to be
// kept. Time stamps are coarse (a clock tick): an entry made in the same tick as the last
// change would leave the stamp as it was, so a directory that changed lately is read anew
// each time and its listing is not kept, as git treats "racily clean" index entries.
constexpr std::int64_t settled_margin_ns = 2'000'000'000;

// Both time stamps lie the margin or more before the moment the listing began.
bool is_settled(const DirectoryStamp& stamp, std::int64_t listing_began_ns);

// The clock of the moment a listing begins, in nanoseconds since 1970: the wall clock that
// file time stamps are taken from, or a test's.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now_ns() const = 0;
};
const Clock& wall_clock();

// Lists directories named by an absolute path (those of PATH) through the cache in folder;
// every other call, and the current directory and relative names, go to host as they are.
// A kept listing is used only when the directory's stamp now is the one it was kept under;
// a listing is kept only when the directory was settled before it began and its stamp
// was the same after it. Every name still only offers itself: the search looks at each
// with entry_kind, so a wrong listing can at worst hide an entry. Without a folder, or when
// the cache cannot be read or written, directories are listed as without it.
class CachingShellFileSystem : public ForwardingFileSystem {
 public:
  CachingShellFileSystem(ShellFileSystem& host, std::optional<std::string> folder,
                         const Clock& clock = wall_clock());

  std::optional<std::vector<std::string>> list_directory(const std::string& dir) override;

 private:
  // The folder, opened when it is first needed: a run that lists no PATH directory (the
  // cleanup command) does not touch it.
  const sys::CacheFolder* cache();

  std::optional<std::string> folder_;
  const Clock& clock_;
  std::optional<sys::CacheFolder> cache_;
};

}  // namespace tunecut::batchsh
