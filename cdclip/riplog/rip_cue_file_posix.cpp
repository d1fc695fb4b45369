// Writes cdclip.cue whole: a temporary file in its folder, renamed over the old one.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/sys/retry.h"
#include "base/sys/write_all.h"
#include "cdclip/riplog/rip_cue_sheet.h"

namespace tunecut::cdclip {

// Builds the new content under a dot name beside the target and moves it into place only once it
// is complete, so whoever opens the path finds the old text or the new. Each failure after the
// temporary file exists removes it and returns the path with the error.
std::string replace_file(const std::string& path, const std::string& text) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  const auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temp.data());
    return path + ": " + std::strerror(error);
  };
  // The mode of a file made as any other, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A umask of 022 gives mode 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) return give_up(errno);
  const sys::WriteResult written = sys::write_all(fd, text);
  if (!written.ok()) return give_up(written.error);
  if (::close(fd) != 0) {
    // Saved first, since unlink may change errno. give_up is not used here because it would close
    // the descriptor a second time.
    const int error = errno;
    ::unlink(temp.data());
    return path + ": " + std::strerror(error);
  }
  if (::rename(temp.data(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.data());
    return path + ": " + std::strerror(error);
  }
  return {};
}

}  // namespace tunecut::cdclip
