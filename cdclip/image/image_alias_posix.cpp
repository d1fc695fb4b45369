// The alias folder of a disc image: mkdtemp, flock on the folder, symbolic links and small
// files; folders of killed runs swept.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "base/sys/retry.h"
#include "cdclip/disc/failure.h"
#include "cdclip/image/image_alias.h"

namespace tunecut::cdclip {
namespace {

constexpr std::string_view prefix = "cdclip-";

bool is_alias_folder_name(std::string_view name) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the alias folder `name` of an earlier run when it is a folder of ours that no
// run holds locked: a killed run left it.
void remove_if_abandoned(int temp, const std::filesystem::path& temp_path, const char* name) {
  const int fd = ::openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) == 0 && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(temp, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    std::error_code ec;
    std::filesystem::remove_all(temp_path / name, ec);
  }
  ::close(fd);
}

void remove_abandoned_folders(const std::filesystem::path& temp_path) {
  const int temp = ::open(temp_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temp < 0) return;
  if (DIR* dir = ::fdopendir(::dup(temp))) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
      if (is_alias_folder_name(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const auto& name : names) remove_if_abandoned(temp, temp_path, name.c_str());
  }
  ::close(temp);
}

}  // namespace

ImageAlias::ImageAlias() {
  std::error_code ec;
  const auto found = std::filesystem::temp_directory_path(ec);
  const auto temp = ec ? std::filesystem::path("/tmp") : found;
  remove_abandoned_folders(temp);
  const std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  // Another run's sweep may take the new folder before it is locked; it is made anew
  // until the locked folder is still the one under its name.
  for (int attempt = 1;; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
      fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    const int fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {
    }, named{};
    // Where the file system has no locks, no sweep can lock the folder either: it is
    // used unlocked.
    if (fd >= 0) sys::retry_on_eintr([&] { return ::flock(fd, LOCK_EX); });
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.data(), &named) == 0 &&
        same_file(opened, named)) {
      folder_ = std::string(name.data());
      lock_fd_ = fd;
      return;
    }
    if (fd >= 0) ::close(fd);
    ::rmdir(name.data());
    if (attempt == 10) fail("cannot keep a temporary folder in " + temp.string());
  }
}

ImageAlias::~ImageAlias() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  ::close(lock_fd_);
}

std::filesystem::path ImageAlias::write(const std::string& name, const std::string& text) {
  auto path = folder_ / name;
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) fail("cannot write the disc image's table in a temporary folder");
  return path;
}

}  // namespace tunecut::cdclip
