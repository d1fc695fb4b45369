// Finds a folder's processes by reading /proc.
#include "testing/processes_in.h"

#include <algorithm>
#include <cctype>

#include "testing/temp_dir.h"

namespace tunecut::testing {

// Walks the numeric entries of /proc and keeps those whose cwd link equals `folder` as spelled, so
// pass it absolute and free of symlinks. The kernel cuts comm to 15 bytes, so a longer `name`
// finds nothing.
std::vector<pid_t> processes_in(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::vector<pid_t> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    // Kept apart from `ec`, so an unreadable link skips one process and does not end the walk.
    std::error_code link_ec;
    if (fs::read_symlink(it->path() / "cwd", link_ec) != folder || link_ec) continue;
    if (read_file(it->path() / "comm") == name + "\n") found.push_back(std::stoi(pid));
  }
  return found;
}

}  // namespace tunecut::testing
