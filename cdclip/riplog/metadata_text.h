// What the log's disc record and the disc listing say of a disc's metadata: its MCN,
// CD-TEXT, and per track the ISRC, the flags and CD-TEXT, as (key, value) fields.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cdclip/disc/disc_metadata.h"

namespace tunecut::cdclip {

// 'MCN', 'title', 'performer', 'songwriter' of the disc, then per track 'track NN ISRC',
// 'track NN flags' ('pre-emphasis', 'copy permitted', both joined by ', ', or 'none'),
// 'track NN title', 'track NN performer', 'track NN songwriter'. A field that the disc
// leaves empty is left out; a track in `metadata.tracks` always has its flags.
std::vector<std::pair<std::string, std::string>> metadata_fields(const DiscMetadata& metadata);

}  // namespace tunecut::cdclip
