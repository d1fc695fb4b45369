// The command search and case-blind names, on real folders of the host.
#include "batchsh/name_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "batchsh/counting_file_system_test.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

constexpr fs::perms plain_perms = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms program_perms = plain_perms | fs::perms::owner_exec;

// A work folder as the current directory and two PATH folders, in a temporary folder.
// GoogleTest deletes a fixture through testing::Test, whose destructor is public.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class NameLookupTest : public ::testing::Test {
 protected:
  NameLookupTest() : old_dir_(fs::current_path()) {
    for (const char* d : {"work", "work/sub", "bin1", "bin2"}) fs::create_directory(tmp_ / d);
    fs::current_path(tmp_ / "work");
  }
  ~NameLookupTest() override { fs::current_path(old_dir_); }

  void add(const std::string& name, fs::perms perms = plain_perms) { tmp_.write(name, "x", perms); }
  std::string at(const std::string& name) const { return (tmp_ / name).string(); }
  std::string path_list() const { return at("bin1") + ":" + at("bin2"); }
  CommandTarget find(const std::string& word) { return find_command(*files_, word, path_list()); }

  TempDir tmp_;
  std::unique_ptr<ShellFileSystem> files_ = make_posix_shell_file_system();

 private:
  fs::path old_dir_;
};

void expect_target(const CommandTarget& t, CommandTarget::Kind kind, const std::string& path) {
  EXPECT_EQ(t.kind, kind);
  EXPECT_EQ(t.path, path);
}

TEST_F(NameLookupTest, ProgramsComeFromPathOnlyNeverFromTheWorkFolder) {
  add("work/cdclip", program_perms);
  add("work/cdclip.exe", program_perms);
  expect_target(find("cdclip.exe"), CommandTarget::none, "");
  expect_target(find("cdclip"), CommandTarget::none, "");
  add("bin2/cdclip", program_perms);
  expect_target(find("cdclip.exe"), CommandTarget::program, at("bin2/cdclip"));
  expect_target(find("CDCLIP.EXE"), CommandTarget::program, at("bin2/cdclip"));
  // An empty PATH entry would mean the current directory: it is not searched.
  EXPECT_EQ(find_command(*files_, "cdclip", "::" + at("bin1") + ":").kind, CommandTarget::none);
}

TEST_F(NameLookupTest, FullNameAlongThePathBeforeTheNameWithoutEnding) {
  add("bin1/cdclip", program_perms);
  add("bin2/CdClip.Exe", program_perms);
  expect_target(find("cdclip.exe"), CommandTarget::program, at("bin2/CdClip.Exe"));
  expect_target(find("cdclip.com"), CommandTarget::program, at("bin1/cdclip"));
}

TEST_F(NameLookupTest, NotExecutableAndFoldersAreSkipped) {
  add("bin1/prog", plain_perms);
  fs::create_directory(tmp_ / "bin1/tool");
  add("bin2/PROG", program_perms);
  add("bin2/tool", program_perms);
  expect_target(find("prog"), CommandTarget::program, at("bin2/PROG"));
  expect_target(find("tool"), CommandTarget::program, at("bin2/tool"));
}

TEST_F(NameLookupTest, BatchFilesFromTheWorkFolderFirstThenThePath) {
  add("work/$$$tmp$$.bat");
  add("bin1/$$$TMP$$.BAT");
  expect_target(find("$$$TMP$$.bat"), CommandTarget::batch_file, "$$$tmp$$.bat");
  add("bin1/Other.Bat");
  expect_target(find("other.bat"), CommandTarget::batch_file, at("bin1/Other.Bat"));
  // A bare name finds NAME.bat along PATH, and first in the work folder, before any
  // program along PATH; a program still never comes from the work folder.
  add("bin2/SETUP.BAT");
  expect_target(find("setup"), CommandTarget::batch_file, at("bin2/SETUP.BAT"));
  add("work/Setup.bat");
  add("bin1/setup", program_perms);
  expect_target(find("setup"), CommandTarget::batch_file, "Setup.bat");
  add("work/helper", program_perms);
  expect_target(find("helper"), CommandTarget::none, "");
}

TEST_F(NameLookupTest, ABatchFileNameThatSeveralFilesAnswerToIsAmbiguous) {
  // Wherever it is looked for, and whichever spelling is asked for: none is taken.
  add("work/$$$TMP$$.BAT");
  add("work/$$$TMP$$.bat");
  add("bin1/run.bat");
  add("bin1/RUN.BAT");
  for (const char* word : {"$$$TMP$$.bat", "$$$tmp$$.BAT", "$$$TMP$$", "run", "Run.Bat"})
    EXPECT_EQ(find(word).kind, CommandTarget::ambiguous) << word;
  // A folder of that spelling is no file and does not count.
  fs::remove(tmp_ / "bin1/RUN.BAT");
  fs::create_directory(tmp_ / "bin1/Run.bat");
  expect_target(find("run"), CommandTarget::batch_file, at("bin1/run.bat"));
}

TEST_F(NameLookupTest, ExplicitPathIsLookedUpThereOnly) {
  add("work/tool", program_perms);
  add("work/sub/Helper", program_perms);
  add("bin1/helper", program_perms);
  expect_target(find("./tool"), CommandTarget::program, "./tool");
  expect_target(find("sub/HELPER.EXE"), CommandTarget::program, "sub/Helper");
  expect_target(find(at("work/tool")), CommandTarget::program, at("work/tool"));
  expect_target(find("sub/tool"), CommandTarget::none, "");
}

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

TEST_F(NameLookupTest, AFolderOnThePathUnderTwoNamesIsListedOnce) {
  fs::create_directory_symlink(tmp_ / "bin2", tmp_ / "bin2-link");
  add("bin2/CdClip.Exe", program_perms);
  CountingFileSystem counting(*files_);
  const std::string path_list = at("bin1") + ":" + at("bin2-link") + ":" + at("bin2");
  // The first name that reaches it is the one the program is run under.
  expect_target(find_command(counting, "cdclip.exe", path_list), CommandTarget::program,
                at("bin2-link/CdClip.Exe"));
  EXPECT_EQ(counting.listings, 2);  // bin1 and bin2, once
  counting.listings = 0;
  expect_target(find_command(counting, "other.exe", path_list), CommandTarget::none, "");
  EXPECT_EQ(counting.listings, 2);
}

TEST(NameParts, SplitJoinAndPathList) {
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
  EXPECT_EQ(path_directories(":/bin::/usr/bin:"), (std::vector<std::string>{"/bin", "/usr/bin"}));
  EXPECT_EQ(path_directories(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace tunecut::batchsh
