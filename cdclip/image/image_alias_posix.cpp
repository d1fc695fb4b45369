// The alias folder of a disc image: a locked temporary folder (base/sys) with small files
// in it; folders of killed runs swept.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string_view>

#include "base/sys/locked_temp.h"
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

}  // namespace

ImageAlias::ImageAlias() {
  std::error_code ec;
  const auto found = std::filesystem::temp_directory_path(ec);
  const auto temp = ec ? std::filesystem::path("/tmp") : found;
  sys::sweep_abandoned_temps(temp.string(), sys::TempKind::folder, is_alias_folder_name);
  const std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  // Another run's sweep may take the new folder before it is locked; it is made anew.
  sys::LockedTemp made = sys::make_locked_temp(pattern, sys::TempKind::folder);
  if (made.fd < 0 && made.error != 0)
    fail(std::string("cannot make a temporary folder: ") + std::strerror(made.error));
  if (made.fd < 0) fail("cannot keep a temporary folder in " + temp.string());
  folder_ = made.name;
  lock_fd_ = made.fd;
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
