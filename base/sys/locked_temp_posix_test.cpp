// Locked temporaries on the real file system: the lock holds another opener out, the sweep
// takes what nobody holds and leaves what a run holds, another kind, another file put
// under the name, and whatever a symbolic link names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/sys/locked_temp.h"
#include "testing/temp_dir.h"

namespace tunecut::sys {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::names_in;
using tunecut::testing::TempDir;

constexpr TempKind kinds[] = {TempKind::file, TempKind::folder};

bool is_test_temp(std::string_view name) { return name.starts_with("tmp-"); }

// Opens `path` as the sweep opens a temporary of `kind`.
int open_as(const fs::path& path, TempKind kind) {
  const int flags = kind == TempKind::file ? O_NONBLOCK : O_DIRECTORY;
  return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags);
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file or a folder under `path`.
void make(const fs::path& path, TempKind kind) {
  if (kind == TempKind::file)
    write_file(path, "left");
  else
    fs::create_directory(path);
}

TEST(LockedTemp, IsHeldWhileItsDescriptorIsOpen) {
  for (const TempKind kind : kinds) {
    SCOPED_TRACE(kind == TempKind::file ? "file" : "folder");
    TempDir dir;
    const LockedTemp made = make_locked_temp((dir / "tmp-XXXXXX").string(), kind);
    ASSERT_GE(made.fd, 0) << std::strerror(made.error);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{fs::path(made.name).filename()});
    EXPECT_NE(made.name, (dir / "tmp-XXXXXX").string());
    struct stat st {};
    ASSERT_EQ(::lstat(made.name.c_str(), &st), 0);
    EXPECT_TRUE(kind == TempKind::file ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, kind == TempKind::file ? 0600u : 0700u);
    EXPECT_NE(::fcntl(made.fd, F_GETFD) & FD_CLOEXEC, 0) << "a child program would hold it";

    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int other = open_as(made.name, kind);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    const std::string name = fs::path(made.name).filename();
    EXPECT_FALSE(is_abandoned(folder, name.c_str(), other, kind));
    sweep_abandoned_temps(dir.path(), kind, is_test_temp);
    EXPECT_TRUE(fs::exists(made.name)) << "the sweep took a temporary in use";

    ::close(made.fd);  // as a killed run's descriptor goes
    EXPECT_TRUE(is_abandoned(folder, name.c_str(), other, kind));
    ::close(other);
    ::close(folder);
  }
}

TEST(LockedTemp, AFolderThatIsNotThereGivesItsError) {
  for (const TempKind kind : kinds) {
    TempDir dir;
    const LockedTemp made = make_locked_temp((dir / "no/tmp-XXXXXX").string(), kind);
    EXPECT_EQ(made.fd, -1);
    EXPECT_EQ(made.error, ENOENT);
  }
}

TEST(LockedTemp, SweepTakesOnlyAbandonedTemporariesOfItsKind) {
  for (const TempKind kind : kinds) {
    SCOPED_TRACE(kind == TempKind::file ? "file" : "folder");
    const TempKind other_kind = kind == TempKind::file ? TempKind::folder : TempKind::file;
    TempDir dir;
    TempDir outside;
    make(outside / "target", kind);
    write_file(outside / "kept", "kept");
    // Left by a killed run; a folder with a link in it to a file elsewhere.
    make(dir / "tmp-killed", kind);
    if (kind == TempKind::folder) fs::create_symlink(outside / "kept", dir / "tmp-killed/link");
    // Held by a live run.
    const LockedTemp held = make_locked_temp((dir / "tmp-held-XXXXXX").string(), kind);
    ASSERT_GE(held.fd, 0);
    // Never touched: the other kind, a link to an unheld one, a name not of the pattern.
    make(dir / "tmp-other-kind", other_kind);
    fs::create_symlink(outside / "target", dir / "tmp-link");
    make(dir / "not-a-temp", kind);

    sweep_abandoned_temps(dir.path(), kind, is_test_temp);
    EXPECT_FALSE(fs::exists(dir / "tmp-killed"));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"not-a-temp", fs::path(held.name).filename(), "tmp-link",
                                        "tmp-other-kind"}));
    EXPECT_EQ(names_in(outside.path()), (std::vector<std::string>{"kept", "target"}));
    EXPECT_EQ(outside.read("kept"), "kept");
    ::close(held.fd);
  }
}

TEST(LockedTemp, AnotherPutUnderTheNameIsNotAbandoned) {
  // The sweep opened a leftover, then a run put its own under the name: only the one
  // opened is unheld, and the name is left.
  for (const TempKind kind : kinds) {
    SCOPED_TRACE(kind == TempKind::file ? "file" : "folder");
    TempDir dir;
    make(dir / "tmp-1", kind);
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int opened = open_as(dir / "tmp-1", kind);
    ASSERT_GE(opened, 0);
    make(dir / "tmp-new", kind);
    fs::rename(dir / "tmp-new", dir / "tmp-1");
    EXPECT_FALSE(is_abandoned(folder, "tmp-1", opened, kind));
    ::close(opened);
    ::close(folder);
  }
}

}  // namespace
}  // namespace tunecut::sys
