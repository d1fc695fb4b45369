// A user's private cache folder: where it is, and its files read and written whole, so that
// a reader sees an old file or a new one and never a part, and nothing of another user's
// is taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tunecut::sys {

// $XDG_CACHE_HOME/<program> when that is an absolute path, else $HOME/.cache/<program>
// when HOME is one; nullopt without either. A relative XDG_CACHE_HOME is ignored, as the
// base directory rules say.
std::optional<std::string> user_cache_folder(const char* xdg_cache_home, const char* home,
                                             std::string_view program);

// The folder, made with mode 0700 (and every missing folder above it) when it is opened,
// and made private again when others may read it. A folder that cannot be made, that is
// a symbolic link or that another user owns is not opened, and keeps nothing.
class CacheFolder {
 public:
  explicit CacheFolder(const std::string& folder);
  ~CacheFolder();
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The bytes of the file `name`: only a regular file (not a link) that this user owns
  // and that holds at most most_bytes; nullopt otherwise or when it cannot be read.
  std::optional<std::string> read(const std::string& name, std::size_t most_bytes) const;
  // Writes the file `name` under a temporary name in the folder (mode 0600) and renames it
  // over the old one. false when it could not be written; the old file then stays.
  bool write(const std::string& name, std::string_view bytes) const;

 private:
  int fd_ = -1;
};

}  // namespace tunecut::sys
