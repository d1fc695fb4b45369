// What cdclip needs of a cue sheet before libcdio opens it: the data files its FILE lines
// name. libcdio reads a .cue's audio from the .bin of the same name whatever its FILE line
// says, so a sheet that names another file is opened through an alias (image_alias.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut::cdclip {

// The file names of the sheet's FILE lines, in order, quotes removed.
std::vector<std::string> cue_file_names(std::string_view cue_text);

// The data file that libcdio reads for the cue sheet `cue_path`: the name with "cue"
// turned into "bin" ("CUE" into "BIN"); nullopt when libcdio takes the name for no cue
// sheet at all.
std::optional<std::string> libcdio_bin_name(std::string_view cue_path);

// True for a name that ends in ".cue" in any case.
bool has_cue_ending(std::string_view path);

// True for a name that ends in ".toc" in any case.
bool has_toc_ending(std::string_view path);

// A TOC file's text with every relative file name of its FILE, AUDIOFILE and DATAFILE
// lines put under `folder`, the TOC file's own folder.
std::string toc_with_folder(std::string_view toc_text, const std::string& folder);

}  // namespace tunecut::cdclip
