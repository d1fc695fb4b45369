// Looks for a cue sheet's data file under the name as written, with folders split at
// backslashes, then in any case.
#include "cdclip/image/data_file_path.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/sys/ascii_case.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;

// With an error code, a path that cannot be looked up counts as not there and throws nothing, so
// the search goes on to the next form of the name.
bool is_there(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The files of `path`'s folder whose names differ from its own only in case.
std::vector<fs::path> case_matches(const fs::path& path) {
  std::vector<fs::path> found;
  // A bare file name has an empty parent path, which cannot be listed; "." stands for the same
  // folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  std::error_code ec;
  // A folder that is missing or cannot be read ends the loop, with the matches found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (sys::equal_ignoring_case(it->path().filename().string(), wanted))
      found.push_back(it->path());
  // Folders are listed in no fixed order; sorting keeps the names in the failure message the same
  // from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::string find_data_file(const std::string& sheet_path, const std::string& name) {
  const fs::path folder = fs::path(sheet_path).parent_path();
  auto under_folder = [&](const std::string& n) {
    const fs::path p = n;
    // An absolute name is used as it is.
    return p.is_relative() ? folder / p : p;
  };
  const fs::path as_written = under_folder(name);
  if (is_there(as_written)) return as_written.string();
  fs::path path = as_written;
  // Where a backslash is an ordinary character, "CD1\disc.bin" names one file; that was tried
  // first, and now it is disc.bin in the folder CD1.
  if (name.find('\\') != std::string::npos) {
    std::string split = name;
    std::replace(split.begin(), split.end(), '\\', '/');
    path = under_folder(split);
    if (is_there(path)) return path.string();
  }
  // Only the last part of the path is matched in any case; its folders must be spelled as on disk.
  const std::vector<fs::path> matches = case_matches(path);
  if (matches.size() == 1) return matches.front().string();
  // Two candidates could hold different audio, so neither is picked.
  if (matches.size() > 1)
    fail("the cue sheet " + sheet_path + " names the data file " + as_written.string() +
         ", which cannot be found; " + matches[0].filename().string() + " and " +
         matches[1].filename().string() + " differ from its name only in case");
  fail("the cue sheet " + sheet_path + " names the data file " + as_written.string() +
       ", which cannot be found");
}

}  // namespace tunecut::cdclip
