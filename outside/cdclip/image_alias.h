// A private folder that shows libcdio a disc image the way it can read it: a cue sheet and
// its data file under the names libcdio expects ("disc.cue" and "disc.bin"), or a TOC file
// whose data file names are made absolute (libcdio takes them from the current folder,
// not the TOC's). The folder goes when the alias does; it is locked while it is in use, so
// the folder of a killed run is told apart and removed by the next one.
#pragma once

#include <filesystem>
#include <string>

namespace tunecut::cdclip {

class ImageAlias {
 public:
  // A new, empty folder under the temporary folder, after removing the folders of earlier
  // runs that no run holds any more; a CdclipFailure when it cannot be made.
  ImageAlias();
  ~ImageAlias();
  ImageAlias(const ImageAlias&) = delete;
  ImageAlias& operator=(const ImageAlias&) = delete;

  // A symbolic link `name` in the folder to `target`; gives its path.
  std::filesystem::path link(const std::string& name, const std::filesystem::path& target);
  // A file `name` in the folder holding `text`; gives its path.
  std::filesystem::path write(const std::string& name, const std::string& text);

 private:
  std::filesystem::path folder_;
  int lock_fd_ = -1;  // the folder itself, locked while the alias lives
};

}  // namespace tunecut::cdclip
