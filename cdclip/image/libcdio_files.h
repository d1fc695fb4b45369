// The files that libcdio opens for a disc image, checked before it opens any: libcdio
// opens with a plain, blocking fopen and believes what it reads, so each file must be a
// regular file (a FIFO, a device or a folder is refused at once), and the file it probes
// as an NRG image must carry no footer that misleads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunecut::cdclip {

// The image `path` (not a CD drive) and the file libcdio reads beside it: the cue sheet
// of the same name that it opens for a name ending in "bin". A CdclipFailure with the
// reason when one of them is not a regular file.
void check_image_files(const std::string& path);

// The file that libcdio is given for the image `shown_as` (the image itself, or the alias
// that stands for it): a CdclipFailure when its NRG footer would mislead libcdio's probe,
// which runs on any file that its cue reader does not take (cdclip reads TOC files itself).
void check_libcdio_source(const std::string& source, const std::string& shown_as);

}  // namespace tunecut::cdclip
