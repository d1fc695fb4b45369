// A directory's names as batchsh keeps them from one run to the next: one file per
// directory, named from its device and inode, holding its stamp as stat gave it before
// the listing, the names, their length and a checksum.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

// The file's name for the directory of this stamp: "<device>-<inode>".
std::string listing_file_name(const DirectoryStamp& stamp);

// A first line naming the format; a line of the stamp, the number of names and the bytes
// they take; the names, each ended by a NUL; the checksum of all before it in hex on a
// line of its own.
std::string encode_listing(const DirectoryStamp& stamp, const std::vector<std::string>& names);

// The names kept for the directory of this stamp: only when bytes are exactly what
// encode_listing writes for it, and only names that stand for an entry of that directory
// (not empty, no "/", not "." nor ".."). nullopt for anything else: another directory's
// or an older stamp's listing, a torn file, one of another format.
std::optional<std::vector<std::string>> decode_listing(std::string_view bytes,
                                                       const DirectoryStamp& stamp);

}  // namespace tunecut::batchsh
