// Finds the data file that a cue sheet names as the program that wrote the sheet meant it:
// sheets written on Windows separate folders with backslashes and spell names in a case
// other than the file's own.
#pragma once

#include <string>

namespace tunecut::cdclip {

// The path of the data file `name` of the cue sheet `sheet_path` (a relative name from the
// sheet's folder): the name as written when that file exists; else with each backslash
// taken for a folder separator; else the one file of the folder whose name differs from
// it only in the case of ASCII letters. A CdclipFailure with the reason when there is no
// such file, or more than one.
std::string find_data_file(const std::string& sheet_path, const std::string& name);

}  // namespace tunecut::cdclip
