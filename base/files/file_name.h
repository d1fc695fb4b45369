// How open_output reads a file name: device names, the drive, the parts of the path and
// the character rules, and the full path that the name stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunecut {

// True for 'LPT1:' and the other DOS device names (first four characters in any case,
// then ':'), which no file stands for.
bool is_device_name(std::string_view name);

// A file name as given, checked and upper-cased ('a' to 'z' only).
struct FileName {
  bool is_absolute = false;        // begins with '\' or '/'
  std::vector<std::string> parts;  // '\' and '/' separate them; "." and ".." are kept
  bool ends_in_separator = false;  // 'DIR\': the name stands for a directory
};

// Raises 64 "Bad file name" for a byte below 32 or from 127 up, for any of
// " + , : ; < = > [ ] | * ?, for a second '.' in a part and for a part that starts with
// two dots and goes on. A drive ('C:') raises 68 "Device unavailable": the host has none.
FileName read_file_name(std::string_view name);

// One part of a full path; given: it comes from the name (and is matched without regard
// to case), not from the current directory.
struct PathPart {
  std::string name;
  bool given = false;
};

// The current directory's parts, unchanged, then the name's: "." is dropped, ".." takes
// away the part before it; above the root raises 64. A relative name only reads
// current_directory.
std::vector<PathPart> full_path_parts(const std::string& current_directory, const FileName& name);

// "/" and the parts joined with "/" (a "/" at the end for a name that ends in one).
std::string join_path(const std::vector<PathPart>& parts, bool ends_in_separator);

}  // namespace tunecut
