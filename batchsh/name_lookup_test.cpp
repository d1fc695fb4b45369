// Case-blind names, on real folders of the host.
#include "batchsh/name_lookup.h"

#include <gtest/gtest.h>

#include "batchsh/work_folder_test.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;

using NameLookupTest = WorkFolderTest;

TEST_F(NameLookupTest, EntriesWithoutCaseExactSpellingFirst) {
  add("work/a.txt");
  add("work/A.TXT");
  add("work/a.Txt");
  fs::create_directory(tmp_ / "work/A.txt");
  EXPECT_EQ(find_entry(*files_, "a.txt", Wanted::any_file), "a.txt");
  EXPECT_EQ(find_entry(*files_, "A.txt", Wanted::any_file), "A.TXT");  // a folder is no file
  EXPECT_EQ(find_entry(*files_, "a.txt", Wanted::executable), std::nullopt);
  EXPECT_EQ(find_entry(*files_, "b.txt", Wanted::any_file), std::nullopt);
  EXPECT_EQ(find_all_entries(*files_, "A.tXT"),
            (std::vector<std::string>{"A.TXT", "a.Txt", "a.txt"}));
  // Only the last part of a name is matched without case; its folders stand as given.
  EXPECT_EQ(find_all_entries(*files_, "sub/../A.TXT").size(), 3u);
  EXPECT_EQ(find_all_entries(*files_, "SUB/../A.TXT"), std::vector<std::string>{});
  // A dangling link is an entry of its own: it can be found and removed.
  fs::create_symlink(tmp_ / "nowhere", tmp_ / "work/Link.bat");
  EXPECT_EQ(find_entry(*files_, "link.BAT", Wanted::any_file), "Link.bat");
}

TEST(NameParts, SplitAndJoin) {
  struct Case {
    std::string path, dir, name;
  };
  const Case cases[] = {
      {"name", "", "name"},  {"d/name", "d", "name"}, {"/name", "/", "name"},
      {"/a/b/", "/a/b", ""}, {"./x", ".", "x"},
  };
  for (const auto& c : cases) {
    NameParts p = split_name(c.path);
    EXPECT_EQ(p.dir, c.dir) << "path=" << c.path;
    EXPECT_EQ(p.name, c.name) << "path=" << c.path;
  }
  EXPECT_EQ(join_name("", "x"), "x");
  EXPECT_EQ(join_name("/", "x"), "/x");
  EXPECT_EQ(join_name("a", "x"), "a/x");
}

}  // namespace
}  // namespace tunecut::batchsh
