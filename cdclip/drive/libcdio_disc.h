// The disc through libcdio: a CD drive, read with libcdio-paranoia's full error correction,
// or a disc image (TOC, NRG), read with plain sector reads: an image holds the exact bytes,
// with no jitter or scratches to correct. A cue sheet is read by image/cue_disc.h instead.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cdclip/disc/disc.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

enum class ReadMethod {
  paranoia,  // full correction, a bounded number of retries, any skipped samples reported
  plain,     // the sectors as the image holds them
};

// The read method for a drive (paranoia) or an image (plain).
ReadMethod default_read_method(bool is_image);

class CdioDisc : public Disc {
 public:
  ~CdioDisc() override = default;
  virtual ReadMethod read_method() const = 0;
};

// Opens `device` (a drive such as /dev/sr0, or a TOC or NRG image), or libcdio's default
// drive when it is empty. `method` overrides the default read method of a drive or an
// image; a drive's reads end at once after a stop signal (`stop`). A CdclipFailure with the
// reason when there is no drive, no disc, or an image that cannot be opened.
std::unique_ptr<CdioDisc> open_libcdio_disc(const std::string& device, const StopCheck& stop,
                                            std::optional<ReadMethod> method = std::nullopt);

}  // namespace tunecut::cdclip
