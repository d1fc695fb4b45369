// What a TOC file says of its disc beside the audio: the catalog number, CD-TEXT (the
// title, performer and songwriter of its first language), and per track the ISRC and flags.
#pragma once

#include <string>
#include <string_view>

#include "cdclip/disc/disc_metadata.h"
#include "cdclip/formats/toc_file.h"

namespace tunecut::cdclip {

// TITLE, PERFORMER and SONGWRITER of a CD_TEXT block as the TOC reader keeps it: those of
// LANGUAGE 0, or of the first language when there is no language 0. Whatever else the
// block holds (binary items in braces, other languages) is passed over.
struct CdText {
  std::string title;
  std::string performer;
  std::string songwriter;
};
CdText read_cd_text(std::string_view block);

// The metadata of `toc`; tracks numbered from 1 as the TOC file's disc numbers them.
DiscMetadata toc_metadata(const TocFile& toc);

}  // namespace tunecut::cdclip
