// Opening by name under the shared folder's rules, on real files: what another user may
// put at the name or on the way to it, the folders the rules hold in, and the paths that
// open as open(2) opens them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "base/sys/shared_folder_rules.h"
#include "testing/temp_dir.h"

namespace tunecut::sys {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::read_file;
using tunecut::testing::TempDir;

constexpr uid_t folder_owner = 4243;  // owns the shared folder
constexpr uid_t other_user = 4242;    // another user of it
constexpr int append = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
constexpr int replace = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

// The outcome of one open_by_name: 0 when it opened (and wrote "new\n" through it),
// otherwise its errno.
int open_and_write(const fs::path& path, int flags) {
  const int fd = open_by_name(path.string(), flags, 0666);
  if (fd < 0) return errno;
  const bool wrote = ::write(fd, "new\n", 4) == 4;
  ::close(fd);
  return wrote ? 0 : -1;
}

void owned_by(const fs::path& path, uid_t uid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path << ": " << std::strerror(errno);
}

class SharedFolderRules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    dir_.write("outside.txt", "kept\n");
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory(shared_);
    owned_by(shared_, folder_owner);
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit);
  }

  // A file or a link at `name` in the shared folder, of `uid`.
  void file(const std::string& name, uid_t uid, const std::string& bytes) {
    dir_.write("shared/" + name, bytes, fs::perms::all);
    owned_by(shared_ / name, uid);
  }
  void link(const std::string& name, uid_t uid, const fs::path& target) {
    fs::create_symlink(target, shared_ / name);
    owned_by(shared_ / name, uid);
  }

  TempDir dir_;
  fs::path shared_ = dir_ / "shared";
  fs::path outside_ = dir_ / "outside.txt";
};

TEST_F(SharedFolderRules, WhatStandsAtTheNameIsTakenOnlyWhenItIsOursOrTheFolderOwners) {
  struct Case {
    const char* what;
    std::function<void()> make;
    int flags;
    int outcome;          // 0: opened and written
    std::string at_name;  // the file at the name afterwards
    std::string outside;  // outside.txt afterwards
  };
  const uid_t me = ::geteuid();
  const std::vector<Case> cases = {
      {"nothing", [] {}, append, 0, "new\n", "kept\n"},
      {"our file", [&] { file("log", me, "old\n"); }, replace, 0, "new\n", "kept\n"},
      {"the folder owner's file", [&] { file("log", folder_owner, "old\n"); }, append, 0,
       "old\nnew\n", "kept\n"},
      {"another's file", [&] { file("log", other_user, "theirs\n"); }, append, EACCES, "theirs\n",
       "kept\n"},
      // Refused before it is emptied.
      {"another's file, replaced", [&] { file("log", other_user, "theirs\n"); }, replace, EACCES,
       "theirs\n", "kept\n"},
      {"our link", [&] { link("log", me, outside_); }, append, 0, "kept\nnew\n", "kept\nnew\n"},
      {"the folder owner's link", [&] { link("log", folder_owner, "../outside.txt"); }, append, 0,
       "kept\nnew\n", "kept\nnew\n"},
      {"another's link", [&] { link("log", other_user, outside_); }, append, EACCES, "kept\n",
       "kept\n"},
      {"another's link to a missing file", [&] { link("log", other_user, dir_ / "made.txt"); },
       append, EACCES, "", "kept\n"},
      // Our link behind one of the folder owner's, then another's.
      {"a chain of links that ends in another's",
       [&] {
         link("log", me, "owners");
         link("owners", folder_owner, "theirs");
         link("theirs", other_user, outside_);
       },
       append, EACCES, "kept\n", "kept\n"},
      {"our link, not to be followed", [&] { link("log", me, outside_); }, append | O_NOFOLLOW,
       ELOOP, "kept\n", "kept\n"},
      {"a loop of our links",
       [&] {
         link("log", me, "loop");
         link("loop", me, "log");
       },
       append, ELOOP, "", "kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(open_and_write(shared_ / "log", c.flags), c.outcome);
    EXPECT_EQ(read_file(shared_ / "log"), c.at_name);
    EXPECT_EQ(read_file(outside_), c.outside);
    EXPECT_FALSE(fs::exists(dir_ / "made.txt"));
    for (const char* name : {"log", "owners", "theirs", "loop"}) fs::remove(shared_ / name);
    dir_.write("outside.txt", "kept\n");
  }
}

TEST_F(SharedFolderRules, AnotherUsersPipeGetsNoWriter) {
  ASSERT_EQ(::mkfifo((shared_ / "log").c_str(), 0666), 0);
  owned_by(shared_ / "log", other_user);
  struct Reader {
    int fd;
    ~Reader() {
      if (fd >= 0) ::close(fd);
    }
  } reader{::open((shared_ / "log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  ASSERT_GE(reader.fd, 0);
  EXPECT_EQ(open_and_write(shared_ / "log", append | O_NONBLOCK), EACCES);
  char byte;
  EXPECT_EQ(::read(reader.fd, &byte, 1), 0);  // no byte, and no writer holds it open
}

TEST_F(SharedFolderRules, HoldInStickyFoldersThatOthersMayWriteAndNowhereElse) {
  struct Case {
    fs::perms mode;
    bool refused;
  };
  using P = fs::perms;
  const std::vector<Case> cases = {
      {P::all | P::sticky_bit, true},
      {P::owner_all | P::group_all | P::sticky_bit, true},
      {P::all, false},  // anyone may replace anything there: no name is safer than another
      {P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec |
           P::sticky_bit,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    fs::permissions(shared_, c.mode);
    file("log", other_user, "theirs\n");
    link("link", other_user, outside_);
    EXPECT_EQ(open_and_write(shared_ / "log", append), c.refused ? EACCES : 0);
    EXPECT_EQ(open_and_write(shared_ / "link", append), c.refused ? EACCES : 0);
    EXPECT_EQ(read_file(outside_), c.refused ? "kept\n" : "kept\nnew\n");
    fs::remove(shared_ / "log");
    fs::remove(shared_ / "link");
    dir_.write("outside.txt", "kept\n");
  }
}

TEST_F(SharedFolderRules, EveryFolderOfThePathIsHeldToThem) {
  link("theirs", other_user, dir_ / "elsewhere");
  link("mine", ::geteuid(), dir_ / "elsewhere");
  fs::create_directory(shared_ / "sub");
  link("sub/up", other_user, "..");
  // Another's link as a folder of the path: nothing is made behind it.
  EXPECT_EQ(open_and_write(shared_ / "theirs/log", append), EACCES);
  EXPECT_EQ(open_and_write(shared_ / "sub/../theirs/log", append), EACCES);
  // Another's link in a shared sub-folder; in a private one it is followed, and the
  // shared folder's own rules hold again behind it.
  fs::permissions(shared_ / "sub", fs::perms::all | fs::perms::sticky_bit);
  EXPECT_EQ(open_and_write(shared_ / "sub/up/mine/log", append), EACCES);
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/log"));
  fs::permissions(shared_ / "sub", fs::perms::owner_all);
  EXPECT_EQ(open_and_write(shared_ / "sub/up/theirs/log", append), EACCES);
  EXPECT_EQ(open_and_write(shared_ / "sub/up/mine/log", append), 0);
  EXPECT_EQ(read_file(dir_ / "elsewhere/log"), "new\n");
}

TEST(SharedFolderRulesElsewhere, PathsOpenAsOpenOpensThem) {
  TempDir dir;
  const fs::path back = fs::current_path();
  fs::current_path(dir.path());
  fs::create_directory("folder");
  fs::create_symlink("folder", "to-folder");
  fs::create_symlink(dir / "folder/file", "absolute");
  struct Case {
    std::string path;
    int outcome;
  };
  const std::vector<Case> cases = {
      {"file", 0},
      {"./folder/../folder//file", 0},
      {"to-folder/file", 0},
      {"absolute", 0},
      {(dir / "to-folder/./file").string(), 0},
      {"folder", EISDIR},
      {"folder/", EISDIR},
      {"file/", ENOTDIR},
      {"missing/file", ENOENT},
      {"", ENOENT},
  };
  for (const Case& c : cases) EXPECT_EQ(open_and_write(c.path, append), c.outcome) << c.path;
  EXPECT_EQ(read_file("file"), "new\n");
  EXPECT_EQ(read_file("folder/file"), "new\nnew\nnew\nnew\n");
  // A link of /proc names an open file: the kernel follows it.
  const int fd = ::open("folder/file", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(open_and_write("/proc/self/fd/" + std::to_string(fd), append), 0);
  ::close(fd);
  EXPECT_EQ(read_file("folder/file"), "new\nnew\nnew\nnew\nnew\n");
  fs::current_path(back);
}

}  // namespace
}  // namespace tunecut::sys
