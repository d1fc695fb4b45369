// The alias folder on the real file system: made in TMPDIR, gone with the alias; folders
// of killed runs removed by the next one, a folder that a run still holds kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

#include "cdclip/image/image_alias.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

// TMPDIR set for the life of the object.
class TmpdirSet {
 public:
  explicit TmpdirSet(const std::filesystem::path& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirSet() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

TEST(PosixImageAlias, RemovesFoldersOfKilledRunsAndKeepsOnesInUse) {
  TempDir temp;
  const TmpdirSet tmpdir(temp.path());
  // A killed run's folder: its links and table still in it, nobody holding it.
  std::filesystem::create_directories(temp / "cdclip-k1lled/sub");
  std::filesystem::create_symlink("/etc", temp / "cdclip-k1lled/disc.bin");
  // A run still going holds its folder locked.
  std::filesystem::create_directory(temp / "cdclip-InUse1");
  const int held = ::open((temp / "cdclip-InUse1").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(::flock(held, LOCK_EX), 0);
  // Not of the pattern: never touched.
  std::filesystem::create_directory(temp / "cdclip-other-name");
  std::filesystem::create_directory(temp / "keep");
  {
    ImageAlias alias;
    const auto table = alias.write("disc.toc", "CD_DA\n");
    EXPECT_EQ(table.parent_path().parent_path(), temp.path());
    EXPECT_FALSE(std::filesystem::exists(temp / "cdclip-k1lled"));
    EXPECT_TRUE(std::filesystem::exists("/etc")) << "the sweep followed a link";
    EXPECT_TRUE(std::filesystem::exists(temp / "cdclip-InUse1"));
    EXPECT_TRUE(std::filesystem::exists(temp / "cdclip-other-name"));
    EXPECT_TRUE(std::filesystem::exists(temp / "keep"));
    EXPECT_EQ(tunecut::testing::names_in(temp.path()).size(), 4u);
    // This alias's folder is held too: another run's sweep leaves it.
    ImageAlias another;
    EXPECT_TRUE(std::filesystem::exists(table));
  }
  ::close(held);
  EXPECT_EQ(tunecut::testing::names_in(temp.path()),
            (std::vector<std::string>{"cdclip-InUse1", "cdclip-other-name", "keep"}));
}

}  // namespace
}  // namespace tunecut::cdclip
