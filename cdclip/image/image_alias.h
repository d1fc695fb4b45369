// A private folder that shows libcdio a TOC file the way it can read it: its data file
// names made absolute (libcdio takes them from the current folder, not the TOC's). The folder goes
// when the alias does; it is locked while it is in use, so the folder of a killed run is told apart
// and removed by the next one.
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

  // A file `name` in the folder holding `text`; gives its path.
  std::filesystem::path write(const std::string& name, const std::string& text);

 private:
  std::filesystem::path folder_;
  int lock_fd_ = -1;  // the folder itself, locked while the alias lives
};

}  // namespace tunecut::cdclip
