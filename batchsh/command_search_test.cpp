// The command search, on real folders of the host.
#include "batchsh/command_search.h"

#include <gtest/gtest.h>

#include "batchsh/counting_file_system_test.h"
#include "batchsh/work_folder_test.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;

// The work folder as the current directory and two PATH folders.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class CommandSearchTest : public WorkFolderTest {
 protected:
  CommandSearchTest() {
    for (const char* d : {"bin1", "bin2"}) fs::create_directory(tmp_ / d);
  }

  std::string path_list() const { return at("bin1") + ":" + at("bin2"); }
  CommandTarget find(const std::string& word) { return find_command(*files_, word, path_list()); }
};

void expect_target(const CommandTarget& t, CommandTarget::Kind kind, const std::string& path) {
  EXPECT_EQ(t.kind, kind);
  EXPECT_EQ(t.path, path);
}

TEST_F(CommandSearchTest, ProgramsComeFromPathOnlyNeverFromTheWorkFolder) {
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

TEST_F(CommandSearchTest, FullNameAlongThePathBeforeTheNameWithoutEnding) {
  add("bin1/cdclip", program_perms);
  add("bin2/CdClip.Exe", program_perms);
  expect_target(find("cdclip.exe"), CommandTarget::program, at("bin2/CdClip.Exe"));
  expect_target(find("cdclip.com"), CommandTarget::program, at("bin1/cdclip"));
}

TEST_F(CommandSearchTest, NotExecutableAndFoldersAreSkipped) {
  add("bin1/prog", plain_perms);
  fs::create_directory(tmp_ / "bin1/tool");
  add("bin2/PROG", program_perms);
  add("bin2/tool", program_perms);
  expect_target(find("prog"), CommandTarget::program, at("bin2/PROG"));
  expect_target(find("tool"), CommandTarget::program, at("bin2/tool"));
}

TEST_F(CommandSearchTest, BatchFilesFromTheWorkFolderFirstThenThePath) {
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

TEST_F(CommandSearchTest, ABatchFileNameThatSeveralFilesAnswerToIsAmbiguous) {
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

TEST_F(CommandSearchTest, ExplicitPathIsLookedUpThereOnly) {
  add("work/tool", program_perms);
  add("work/sub/Helper", program_perms);
  add("bin1/helper", program_perms);
  expect_target(find("./tool"), CommandTarget::program, "./tool");
  expect_target(find("sub/HELPER.EXE"), CommandTarget::program, "sub/Helper");
  expect_target(find(at("work/tool")), CommandTarget::program, at("work/tool"));
  expect_target(find("sub/tool"), CommandTarget::none, "");
}

TEST_F(CommandSearchTest, AFolderOnThePathUnderTwoNamesIsListedOnce) {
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

TEST(PathDirectories, InOrderWithoutEmptyEntries) {
  EXPECT_EQ(path_directories(":/bin::/usr/bin:"), (std::vector<std::string>{"/bin", "/usr/bin"}));
  EXPECT_EQ(path_directories(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace tunecut::batchsh
