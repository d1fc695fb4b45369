// The texts that the log and the disc listing share: a time on the disc as mm:ss:ff,
// the AccurateRip id, and outside text made safe to show on one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cdclip/accuraterip/accuraterip_id.h"

namespace tunecut::cdclip {

// Sectors as 'mm:ss:ff': minutes, seconds, and frames of 75 to the second.
std::string msf_text(std::int64_t sectors);

// '012-0012abcd-00a1b2c3-b10cab0c': audio tracks, id1, id2, CDDB id.
std::string accuraterip_id_text(const AccurateRipId& id);

// 'b10cab0c'
std::string cddb_id_text(std::uint32_t cddb);

// `text` with control characters (a line end in a file name) as '?'.
std::string one_line(std::string_view text);

}  // namespace tunecut::cdclip
