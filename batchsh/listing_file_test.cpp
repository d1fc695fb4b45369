// The kept listing's format: what is written reads back for the same directory in the same
// state, and anything else (a torn or damaged file above all) reads as no listing.
#include "batchsh/listing_file.h"

#include <gtest/gtest.h>

namespace tunecut::batchsh {
namespace {

using Names = std::vector<std::string>;

const DirectoryStamp stamp{65024, 247069, 1'797'829'840'640'829'854, 1'797'829'840'640'829'999};

TEST(ListingFile, ReadsBackForTheSameDirectoryInTheSameStateOnly) {
  const Names cases[] = {
      {},
      {"cdclip"},
      {"CdClip.Exe", "cdclip", "name with blanks", "line\nbreak", "\xe9t\xe9", ".hidden", "..."},
  };
  for (const Names& names : cases) {
    const std::string bytes = encode_listing(stamp, names);
    EXPECT_EQ(decode_listing(bytes, stamp), names) << bytes;
  }
  // Another directory's listing, or one of the directory before its last change, is none.
  const DirectoryStamp others[] = {
      {stamp.device + 1, stamp.inode, stamp.mtime_ns, stamp.ctime_ns},
      {stamp.device, stamp.inode + 1, stamp.mtime_ns, stamp.ctime_ns},
      {stamp.device, stamp.inode, stamp.mtime_ns + 1, stamp.ctime_ns},
      {stamp.device, stamp.inode, stamp.mtime_ns, stamp.ctime_ns + 1},
      {stamp.inode, stamp.device, stamp.ctime_ns, stamp.mtime_ns},
  };
  const std::string bytes = encode_listing(stamp, {"cdclip"});
  for (const DirectoryStamp& other : others)
    EXPECT_EQ(decode_listing(bytes, other), std::nullopt)
        << other.device << " " << other.inode << " " << other.mtime_ns << " " << other.ctime_ns;
  // One file per directory: device and inode name it, and no two pairs share a name.
  EXPECT_EQ(listing_file_name(stamp), "65024-247069");
  EXPECT_NE(listing_file_name({1, 12, 0, 0}), listing_file_name({11, 2, 0, 0}));
}

TEST(ListingFile, ATornOrDamagedFileIsNoListing) {
  const std::string bytes = encode_listing(stamp, {"cdclip", "CDCLIP.EXE", "gzip"});
  // Cut short anywhere, as a write that the disk or a crash stopped.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_EQ(decode_listing(bytes.substr(0, size), stamp), std::nullopt) << "size " << size;
  // Any one byte changed: in the stamp, the counts, a name or the checksum.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    EXPECT_EQ(decode_listing(damaged, stamp), std::nullopt) << "at " << at;
  }
  EXPECT_EQ(decode_listing(bytes + "x", stamp), std::nullopt);
  EXPECT_EQ(decode_listing(bytes + bytes, stamp), std::nullopt);
  EXPECT_EQ(decode_listing("cdclip\ngzip\n", stamp), std::nullopt);
}

TEST(ListingFile, NamesThatLeadOutOfTheDirectoryAreNoListing) {
  // Well formed, checksum and all: still no name may stand for anything but an entry of
  // that directory, so a planted listing cannot point the search somewhere else.
  const Names cases[] = {{"../../tmp/cdclip"}, {"sub/cdclip"}, {""}, {"."}, {".."}, {"ok", ""}};
  for (const Names& names : cases)
    EXPECT_EQ(decode_listing(encode_listing(stamp, names), stamp), std::nullopt)
        << "first name '" << names.front() << "'";
}

}  // namespace
}  // namespace tunecut::batchsh
