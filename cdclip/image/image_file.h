// Opening a file of a disc image (the image itself, a cue sheet or TOC file, or a data file
// it names): only a regular file, and never with an open that could wait, so a FIFO, a
// device or a folder given in its place is refused at once with a reason. The file opened
// is read as image bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cdclip/formats/image_bytes.h"

namespace tunecut::cdclip {

// Opens `path` for reading; a CdclipFailure naming `path` when it cannot be opened or is not
// a regular file. `what` names the file in the reason, e.g. "the disc image". The file's
// name() is `path`, or `shown_as` when given (the image that a file libcdio is shown stands
// for), and names it when it cannot be read.
std::unique_ptr<ImageBytes> open_image_file(const std::string& path, const std::string& what,
                                            const std::optional<std::string>& shown_as = {});

// The whole text of a cue sheet or TOC file (`what` names it); a CdclipFailure when it
// cannot be read or is larger than such a file can be (1 MiB).
std::string read_image_text(const std::string& path, const std::string& what);

}  // namespace tunecut::cdclip
