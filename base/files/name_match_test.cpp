// Which entry of a real directory a name means when case does not count.
#include "base/files/name_match.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace tunecut {
namespace {

TEST(NameMatch, TheNameItselfFirstThenTheFirstInByteOrder) {
  struct Case {
    std::vector<const char*> entries;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {{"$$$tmp$$.bat"}, "$$$TMP$$.BAT", "$$$tmp$$.bat"},
      {{"x.bat", "X.BAT", "X.bat"}, "X.BAT", "X.BAT"},  // the name as given stands there
      // The name as given stands there, though a case variant comes first in byte order.
      {{"TUNECUT.LOG", "tunecut.log"}, "tunecut.log", "tunecut.log"},
      {{"x.bat", "X.bat"}, "X.BAT", "X.bat"},      // 'X' comes before 'x'
      {{"other", "X.BAT.old"}, "X.BAT", "X.BAT"},  // none: the name as given
      {{"\xe9.bat"}, "\xc9.BAT", "\xc9.BAT"},      // only 'a' to 'z' fold
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    for (const char* entry : c.entries) dir.write(entry, "");
    EXPECT_EQ(match_name(host_file_system(), dir.path().string(), c.name), c.expected)
        << "name=" << c.name;
  }
  EXPECT_EQ(match_name(host_file_system(), "/no/such/directory", "X"), "X");
}

TEST(NameMatch, OnlyGivenPartsAreMatched) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "Current/Sub");
  dir.write("Current/Sub/File.Txt", "");
  std::vector<PathPart> parts;
  for (const auto& part : dir.path()) {
    if (part != "/") parts.push_back({part.string(), false});
  }
  parts.push_back({"CURRENT", false});  // from the current directory: as it is, not found
  parts.push_back({"SUB", true});
  EXPECT_EQ(matched_path(host_file_system(), parts, false), (dir / "CURRENT/SUB").string());
  parts[parts.size() - 2] = {"Current", false};
  parts.push_back({"FILE.TXT", true});
  EXPECT_EQ(matched_path(host_file_system(), parts, false),
            (dir / "Current/Sub/File.Txt").string());
  EXPECT_EQ(matched_path(host_file_system(), parts, true),
            (dir / "Current/Sub/File.Txt/").string());
}

}  // namespace
}  // namespace tunecut
