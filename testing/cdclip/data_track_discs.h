// The discs with data tracks of the tests: an enhanced CD (its data in a second session) as
// a cue sheet that the fake drive and cdclip both read, and as a TOC file; a mixed-mode CD
// (its data track first).
#pragma once

#include <filesystem>

#include "testing/cdclip/disc_image_writer.h"

namespace tunecut::cdclip {

// Two audio tracks of 1500 and 1800 sectors, then a data track of 40 sectors 11400 after the
// audio ends, after REM SESSION 02. The data file holds the gap as the data track's INDEX 00,
// as a drive's sectors lie: the fake drive answers it as a disc of two sessions.
DiscImageFiles write_enhanced_cd(const std::filesystem::path& folder);

// The enhanced CD's TOC file, `enhanced.toc`, over the data file of write_enhanced_cd, as
// cdrdao read-toc writes one.
std::filesystem::path write_enhanced_cd_toc(const DiscImageFiles& files);

// A data track of 300 sectors, then audio tracks of 1500 and 1800 sectors, each after a pregap
// of 20 sectors at the end of the track before (INDEX 00).
DiscImageFiles write_mixed_mode_cd(const std::filesystem::path& folder);

}  // namespace tunecut::cdclip
