// The user's cache folder: where it is, and on the real file system that it is private,
// that its files are written whole, and that it takes nothing it did not write itself.
#include "base/sys/cache_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace tunecut::sys {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// Not root's and nobody's: a user that no test runs as.
constexpr uid_t other_user = 4242;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(CacheFolder, IsUnderXdgCacheHomeElseHome) {
  EXPECT_EQ(user_cache_folder("/c", "/h", "batchsh"), "/c/batchsh");
  EXPECT_EQ(user_cache_folder(nullptr, "/h", "batchsh"), "/h/.cache/batchsh");
  EXPECT_EQ(user_cache_folder("", "/h", "batchsh"), "/h/.cache/batchsh");
  EXPECT_EQ(user_cache_folder("relative", "/h", "batchsh"), "/h/.cache/batchsh");
  EXPECT_EQ(user_cache_folder(nullptr, nullptr, "batchsh"), std::nullopt);
  EXPECT_EQ(user_cache_folder("relative", "relative", "batchsh"), std::nullopt);
}

TEST(CacheFolder, IsMadePrivateAndKeepsWholeFiles) {
  TempDir dir;
  const fs::path folder = dir / "home/.cache/batchsh";
  {
    CacheFolder cache(folder.string());
    ASSERT_TRUE(cache.is_open());
    EXPECT_EQ(mode_of(dir / "home/.cache"), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(cache.read("kept", 100), std::nullopt);
    ASSERT_TRUE(cache.write("kept", "first"));
    ASSERT_TRUE(cache.write("kept", "second"));
    EXPECT_EQ(cache.read("kept", 100), "second");
    EXPECT_EQ(cache.read("kept", 6), "second");
    EXPECT_EQ(cache.read("kept", 5), std::nullopt);  // more than the reader takes
    EXPECT_EQ(mode_of(folder / "kept"), 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(tunecut::testing::names_in(folder), std::vector<std::string>{"kept"});
  }
  // A folder that others can read is made private again when it is opened.
  fs::permissions(folder, fs::perms::all);
  CacheFolder again(folder.string());
  ASSERT_TRUE(again.is_open());
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(again.read("kept", 100), "second");
}

TEST(CacheFolder, TakesNoLinkAndNoFileOfAnotherKind) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
  EXPECT_FALSE(CacheFolder((dir / "linked").string()).is_open());

  CacheFolder cache((dir / "real").string());
  ASSERT_TRUE(cache.write("target", "bytes"));
  fs::create_symlink(dir / "real/target", dir / "real/link");
  fs::create_directory(dir / "real/folder");
  ASSERT_EQ(::mkfifo((dir / "real/fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "folder", "fifo", "missing"})
    EXPECT_EQ(cache.read(name, 100), std::nullopt) << name;
  // A folder where the name is taken keeps the old file.
  EXPECT_FALSE(cache.write("folder", "bytes"));
  EXPECT_TRUE(fs::is_directory(dir / "real/folder"));
}

TEST(CacheFolder, WithoutAFolderNothingIsKept) {
  TempDir dir;
  dir.write("file", "");
  CacheFolder cache((dir / "file/batchsh").string());
  EXPECT_FALSE(cache.is_open());
  EXPECT_FALSE(cache.write("kept", "bytes"));
  EXPECT_EQ(cache.read("kept", 100), std::nullopt);
  EXPECT_FALSE(CacheFolder("").is_open());
}

TEST(CacheFolder, TakesNothingOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  TempDir dir;
  CacheFolder cache((dir / "mine").string());
  ASSERT_TRUE(cache.write("planted", "bytes"));
  ASSERT_EQ(::chown((dir / "mine/planted").c_str(), other_user, other_user), 0);
  EXPECT_EQ(cache.read("planted", 100), std::nullopt);

  fs::create_directory(dir / "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), other_user, other_user), 0);
  EXPECT_FALSE(CacheFolder((dir / "theirs").string()).is_open());
}

}  // namespace
}  // namespace tunecut::sys
