// A private folder that shows a cue sheet and its data file under the names libcdio
// expects ("disc.cue" and "disc.bin"), for a sheet whose FILE line names a data file that
// libcdio would not find by itself. The folder goes when the alias does.
#pragma once

#include <filesystem>

namespace cdclip {

class ImageAlias {
 public:
  // Links to `cue` and `bin` in a new folder under the temporary folder; a CdclipFailure
  // when that cannot be made.
  ImageAlias(const std::filesystem::path& cue, const std::filesystem::path& bin);
  ~ImageAlias();
  ImageAlias(const ImageAlias&) = delete;
  ImageAlias& operator=(const ImageAlias&) = delete;

  const std::filesystem::path& cue() const { return cue_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path cue_;
};

}  // namespace cdclip
