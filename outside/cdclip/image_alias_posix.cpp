// The alias folder of a disc image: mkdtemp and two symbolic links.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "outside/cdclip/failure.h"
#include "outside/cdclip/image_alias.h"

namespace cdclip {

ImageAlias::ImageAlias(const std::filesystem::path& cue, const std::filesystem::path& bin) {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  std::string pattern = ((ec ? std::filesystem::path("/tmp") : temp) / "cdclip-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
  folder_ = name.data();
  cue_ = folder_ / "disc.cue";
  const auto cue_target = std::filesystem::absolute(cue, ec);
  const auto bin_target = std::filesystem::absolute(bin, ec);
  if (::symlink(cue_target.c_str(), cue_.c_str()) != 0 ||
      ::symlink(bin_target.c_str(), (folder_ / "disc.bin").c_str()) != 0) {
    const int error = errno;
    std::filesystem::remove_all(folder_, ec);
    fail(std::string("cannot link the disc image in a temporary folder: ") +
         std::strerror(error));
  }
}

ImageAlias::~ImageAlias() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace cdclip
