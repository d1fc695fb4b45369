// What cdclip needs of a TOC file besides libcdio's reading of it: its data file names put
// under the TOC file's folder (libcdio takes them from the current folder), and the part
// of a data file that each track reads, to check against the file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut::cdclip {

// True for a name that ends in ".toc" in any case.
bool has_toc_ending(std::string_view path);

// A TOC file's text with every relative file name of its FILE, AUDIOFILE and DATAFILE
// lines put under `folder`, the TOC file's own folder.
std::string toc_with_folder(std::string_view toc_text, const std::string& folder);

// The names that a TOC file's FILE, AUDIOFILE and DATAFILE lines give, in order.
std::vector<std::string> toc_data_file_names(std::string_view toc_text);

// The bytes of a data file that a FILE, AUDIOFILE or DATAFILE line gives its track.
struct TocFilePart {
  int track = 0;     // the TRACK it stands under, counted from 1
  std::string file;  // as the line names it
  std::uint64_t start_bytes = 0;
  std::optional<std::uint64_t> length_bytes;  // none given: to the file's end
  bool is_only_part = true;  // the only FILE, AUDIOFILE, DATAFILE, SILENCE or ZERO of its track
};

// The parts of data files that the TOC file's tracks read; lines it cannot make out are
// left out (libcdio refuses the file or reads them its own way).
std::vector<TocFilePart> toc_file_parts(std::string_view toc_text);

}  // namespace tunecut::cdclip
