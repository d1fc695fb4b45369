// The footer of an NRG image, checked before libcdio sees the file. libcdio probes every
// file that is not a cue sheet or a TOC file as an NRG image and trusts the footer's
// offsets, lengths and counts: a small file with a made-up footer makes it read and write
// outside its buffers, or read a track from bytes the image does not hold. A file whose
// footer would mislead it is refused here with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cdclip/formats/image_bytes.h"

namespace tunecut::cdclip {

// How many bytes at the end of the file hold all that the footer check reads: an NRG
// footer is at most this long and ends the file.
inline constexpr std::size_t nrg_footer_max_bytes = 4096;

// What is wrong with the NRG footer of a file of `file_size` bytes whose last bytes are
// `tail` (the last min(file_size, nrg_footer_max_bytes) bytes), as a reason that follows
// the file's name ("holds only 4 bytes"); nullopt when libcdio can read the file safely: it
// carries no NRG signature (and libcdio's probe stops there), or a footer whose every
// chunk lies inside it and whose tracks lie inside the file before the footer.
std::optional<std::string> nrg_footer_fault(std::span<const std::uint8_t> tail,
                                            std::uint64_t file_size);

// The same for the whole of `file`, its last bytes read from it; a CdclipFailure when they
// cannot be read.
std::optional<std::string> nrg_footer_fault(ImageBytes& file);

}  // namespace tunecut::cdclip
