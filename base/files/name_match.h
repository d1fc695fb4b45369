// Names match without regard to case, as on DOS: which entry of a directory a name means.
#pragma once

#include <string>
#include <vector>

#include "base/files/file_name.h"
#include "base/files/text_file_system.h"

namespace tunecut {

// The entry of directory ("" is the current one) whose name equals name when 'a' to 'z'
// count as 'A' to 'Z': name itself when it stands there, otherwise the first such entry in
// byte order; name itself when there is none or the directory cannot be read.
std::string match_name(TextFileSystem& file_system, const std::string& directory,
                       const std::string& name);

// name in directory: "" is the current directory, "/" the root.
std::string in_directory(const std::string& directory, const std::string& name);

// The path to open for the parts of a path: every given part is matched in the directory
// before it; the current directory's parts stay as they are. relative: the parts lie
// below the current directory and the path is made relative to it, so that it works
// however deep that directory lies; "" then stands for the current directory itself.
std::string matched_path(TextFileSystem& file_system, const std::vector<PathPart>& parts,
                         bool ends_in_separator, bool relative = false);

}  // namespace tunecut
