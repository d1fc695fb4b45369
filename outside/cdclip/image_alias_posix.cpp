// The alias folder of a disc image: mkdtemp, symbolic links and small files.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "outside/cdclip/failure.h"
#include "outside/cdclip/image_alias.h"

namespace tunecut::cdclip {

// Makes a uniquely named temporary folder, fills it with links and small files on request, and
// removes it with its contents on destruction. Paths handed out are therefore good only while the
// object lives.
ImageAlias::ImageAlias() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  const std::string pattern =
      ((ec ? std::filesystem::path("/tmp") : temp) / "cdclip-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
  folder_ = std::string(name.data());
}

ImageAlias::~ImageAlias() {
  std::error_code ec;
  // Removes the links themselves, not the images they point to; the error code keeps the
  // destructor from throwing.
  std::filesystem::remove_all(folder_, ec);
}

std::filesystem::path ImageAlias::link(const std::string& name,
                                       const std::filesystem::path& target) {
  std::error_code ec;
  auto path = folder_ / name;
  // The target is made absolute because a relative one would be resolved from the link's folder,
  // not the current one.
  if (::symlink(std::filesystem::absolute(target, ec).c_str(), path.c_str()) != 0)
    fail("cannot link the disc image in a temporary folder: " + std::string(std::strerror(errno)));
  return path;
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
