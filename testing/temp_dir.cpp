// A real temporary folder for one test, removed with everything in it at the end.
#include "testing/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tunecut::testing {

// Makes a folder of its own for each TempDir, with mkdtemp filling in the X's of the pattern in
// place, and deletes the tree in the destructor. The file helpers work on names relative to that
// folder, while read_file() and names_in() take any path.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tunecut-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors go into `ec` and are dropped, so that cleaning up throws nothing out of the destructor.
  std::error_code ec;
  // A test may leave a read-only folder behind; make everything writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The walk yields only what lies inside the folder, so the folder itself needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes,
                                     std::filesystem::perms perms) const {
  auto p = path_ / name;
  // Removing the old file first means a read-only one can be replaced, and a symlink or hard link
  // of that name is not written through.
  std::filesystem::remove(p);
  {
    // The block closes the file, and so flushes it, before its permissions change.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  std::filesystem::permissions(p, perms);
  return p;
}

std::string TempDir::read(const std::string& name) const { return read_file(path_ / name); }

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ec));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tunecut::testing
