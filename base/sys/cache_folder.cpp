// Where a user's cache folder is.
#include "base/sys/cache_folder.h"

namespace tunecut::sys {

std::optional<std::string> user_cache_folder(const char* xdg_cache_home, const char* home,
                                             std::string_view program) {
  // An empty text fails this test as well, since its first char is the ending zero: "" with home
  // "/h" and program "batchsh" gives "/h/.cache/batchsh".
  if (xdg_cache_home != nullptr && xdg_cache_home[0] == '/')
    return std::string(xdg_cache_home) + "/" + std::string(program);
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.cache/" + std::string(program);
  return std::nullopt;
}

}  // namespace tunecut::sys
