// Picks the reader of a disc by what its name is.
#include "cdclip/open_disc.h"

#include <cstdlib>
#include <filesystem>

#include "base/sys/cache_folder.h"
#include "cdclip/drive/libcdio_disc.h"
#include "cdclip/formats/cue_sheet.h"
#include "cdclip/formats/toc_file.h"
#include "cdclip/image/cue_disc.h"
#include "cdclip/image/toc_disc.h"

namespace tunecut::cdclip {

std::unique_ptr<Disc> open_disc(const std::string& device, const StopCheck& stop) {
  // A cue sheet is read by cdclip itself: libcdio reads one BINARY file only, found by the
  // sheet's own name, and reads zeros past its end.
  std::error_code ec;
  if (has_cue_ending(device) && std::filesystem::exists(device, ec)) return open_cue_disc(device);
  // So is a TOC file, as cdrdao lays it out: libcdio lays out hidden track one audio, a START
  // on the last track and a data track wrongly, refuses CD_TEXT, and reads raw files in the
  // other byte order.
  ec.clear();
  if (has_toc_ending(device) && std::filesystem::exists(device, ec)) return open_toc_disc(device);
  // A drive's facts are kept in the cache folder that the database's answers use.
  return open_libcdio_disc(
      device, stop,
      sys::user_cache_folder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"), "cdclip"));
}

}  // namespace tunecut::cdclip
