// The host's file system calls, against real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/files/text_file_system.h"
#include "testing/temp_dir.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Each test gets a fresh fixture, and with it its own folder. The tests call the host with full
// paths from at(), then check the result through dir or std::filesystem rather than through the
// host itself. Host calls return 0 or an errno value and hand out plain integer handles, which a
// test closes itself.
class PosixTextFileSystemTest : public ::testing::Test {
 protected:
  TextFileSystem& host = host_file_system();
  TempDir dir;

  std::string at(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(PosixTextFileSystemTest, OpenCreatesAPlainFileAndKeepsOldContent) {
  OpenedOutput opened;
  ASSERT_EQ(host.open_for_writing(at("NEW.BAT"), opened), 0);
  EXPECT_FALSE(opened.is_device);
  EXPECT_TRUE(fs::is_regular_file(dir / "NEW.BAT"));
  EXPECT_EQ(host.close(opened.handle), 0);

  dir.write("OLD.BAT", "old content");
  ASSERT_EQ(host.open_for_writing(at("OLD.BAT"), opened), 0);
  EXPECT_EQ(dir.read("OLD.BAT"), "old content");  // nothing is cut by the open
  std::size_t written = 0;
  // The write starts at offset 0 and replaces only three bytes: "old content" becomes "new
  // content". An open that cut or appended would fail here.
  EXPECT_EQ(host.write(opened.handle, "new", written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(dir.read("OLD.BAT"), "new content");
  // The position is 3 after the write. Without this seek the "!" would replace the blank and give
  // "new!content".
  EXPECT_EQ(host.seek_to_end(opened.handle), 0);
  EXPECT_EQ(host.write(opened.handle, "!", written), 0);
  EXPECT_EQ(dir.read("OLD.BAT"), "new content!");
  EXPECT_EQ(host.cut_to_empty(opened.handle), 0);
  EXPECT_EQ(dir.read("OLD.BAT"), "");
  EXPECT_EQ(host.close(opened.handle), 0);
}

TEST_F(PosixTextFileSystemTest, TheSameFileGivesTheSameIdentityUnderAnotherName) {
  dir.write("A.BAT", "");
  fs::create_hard_link(dir / "A.BAT", dir / "B.BAT");
  dir.write("C.BAT", "");
  OpenedOutput a, b, c;
  ASSERT_EQ(host.open_for_writing(at("A.BAT"), a), 0);
  ASSERT_EQ(host.open_for_writing(at("B.BAT"), b), 0);
  ASSERT_EQ(host.open_for_writing(at("C.BAT"), c), 0);
  EXPECT_EQ(std::make_pair(a.device_id, a.file_id), std::make_pair(b.device_id, b.file_id));
  // Comparing file_id alone is enough because both files lie in one folder, so the device cannot
  // tell them apart.
  EXPECT_NE(a.file_id, c.file_id);
  for (int handle : {a.handle, b.handle, c.handle}) host.close(handle);
}

TEST_F(PosixTextFileSystemTest, OpenRefusals) {
  dir.write("target", "keep me");
  fs::create_symlink(dir / "target", dir / "LINK.BAT");
  fs::create_symlink(dir / "nowhere", dir / "DANGLING.BAT");
  // The kernel lets root write whatever the mode bits say, so under root the expected EACCES has
  // to come from the host's own check.
  dir.write("READONLY.BAT", "keep me", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(dir / "DIR.BAT");
  ASSERT_EQ(::mkfifo(at("PIPE.BAT").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"LINK.BAT", ELOOP},       // a link at the name is never followed
      {"DANGLING.BAT", ELOOP},   // nor does the open create what a link points at
      {"READONLY.BAT", EACCES},  // for a privileged user too
      {"DIR.BAT", EISDIR},       {"missing/X.BAT", ENOENT},
      {"target/X.BAT", ENOTDIR}, {"PIPE.BAT", ENXIO},  // a pipe without reader: no waiting for one
      {"DIR.BAT/", EISDIR},
  };
  for (const Case& c : cases) {
    // A new object for each case, so the -1 checked below cannot be left over from the case
    // before.
    OpenedOutput opened;
    EXPECT_EQ(host.open_for_writing(at(c.name), opened), c.expected) << "name=" << c.name;
    EXPECT_EQ(opened.handle, -1) << "name=" << c.name;
  }
  EXPECT_EQ(dir.read("target"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(dir.read("READONLY.BAT"), "keep me");
}

TEST_F(PosixTextFileSystemTest, InASharedFolderAnotherUsersFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  // A sticky folder that everybody may write, of a third user, as /tmp is root's.
  fs::create_directory(dir / "shared");
  // The folder belongs to 4243 and the entries in it to 4242, and neither is the caller, who is
  // root here.
  ASSERT_EQ(::chown(at("shared").c_str(), 4243, 4243), 0);
  // Set separately because the umask limits the mode that create_directory gives.
  fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  // The mode lets everybody write, so a refusal can rest only on who owns the file.
  dir.write("shared/THEIRS.BAT", "theirs", fs::perms::all);
  ASSERT_EQ(::chown(at("shared/THEIRS.BAT").c_str(), 4242, 4242), 0);
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "elsewhere", dir / "shared/sub");
  // lchown changes the link itself; chown would follow it and give away "elsewhere" instead.
  ASSERT_EQ(::lchown(at("shared/sub").c_str(), 4242, 4242), 0);
  OpenedOutput opened;
  EXPECT_EQ(host.open_for_writing(at("shared/THEIRS.BAT"), opened), EACCES);
  // Here the foreign link is a folder in the middle of the path, not the last name as in
  // OpenRefusals.
  EXPECT_EQ(host.open_for_writing(at("shared/sub/NEW.BAT"), opened), EACCES);
  EXPECT_EQ(host.create_new(at("shared/sub/NEW.BAT"), opened), EACCES);
  EXPECT_EQ(dir.read("shared/THEIRS.BAT"), "theirs");
  EXPECT_FALSE(fs::exists(dir / "elsewhere/NEW.BAT"));
  // The user's own file there is taken.
  ASSERT_EQ(host.create_new(at("shared/MINE.BAT"), opened), 0);
  EXPECT_EQ(host.close(opened.handle), 0);
  // The file exists by now, so this open meets an old file in the shared folder, but one the
  // caller owns.
  ASSERT_EQ(host.open_for_writing(at("shared/MINE.BAT"), opened), 0);
  EXPECT_EQ(host.close(opened.handle), 0);
}

TEST_F(PosixTextFileSystemTest, CharacterDevicesAndPipesWithAReaderAreDevices) {
  OpenedOutput opened;
  ASSERT_EQ(host.open_for_writing("/dev/null", opened), 0);
  EXPECT_TRUE(opened.is_device);
  host.close(opened.handle);

  ASSERT_EQ(::mkfifo(at("PIPE").c_str(), 0600), 0);
  // The reader comes first, as an open for writing without one gives ENXIO. O_NONBLOCK keeps this
  // open from waiting for a writer that the same thread has yet to open.
  int reader = ::open(at("PIPE").c_str(), O_RDONLY | O_NONBLOCK);
  // A failed assertion ends the test at once; the reader goes with the test process.
  // cppcheck-suppress resourceLeak
  ASSERT_GE(reader, 0);
  // cppcheck-suppress resourceLeak
  ASSERT_EQ(host.open_for_writing(at("PIPE"), opened), 0);
  EXPECT_TRUE(opened.is_device);
  EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_NONBLOCK, 0);  // writes wait as they should
  std::size_t written = 0;
  EXPECT_EQ(host.write(opened.handle, "abc", written), 0);
  // Zeroed so that the three bytes read are followed by a terminator for the string comparison.
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "abc");
  host.close(opened.handle);
  ::close(reader);
}

TEST_F(PosixTextFileSystemTest, FailuresGiveTheirErrno) {
  // Starts at 7 so that the 0 below shows a failed write resets the count.
  std::size_t written = 7;
  EXPECT_EQ(host.write(-1, "x", written), EBADF);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(host.cut_to_empty(-1), EBADF);
  EXPECT_EQ(host.seek_to_end(-1), EBADF);
  EXPECT_EQ(host.close(-1), EBADF);

  OpenedOutput opened;
  ASSERT_EQ(host.open_for_writing("/dev/null", opened), 0);
  EXPECT_EQ(host.cut_to_empty(opened.handle), EINVAL);  // a device has no length
  host.close(opened.handle);

  std::vector<std::string> names;
  EXPECT_EQ(host.list_directory(at("missing"), names), ENOENT);
}

TEST_F(PosixTextFileSystemTest, ListsTheDirectoryAndGivesTheCurrentOne) {
  dir.write("b", "");
  dir.write("A", "");
  fs::create_directory(dir / "c");
  std::vector<std::string> names;
  ASSERT_EQ(host.list_directory(dir.path().string(), names), 0);
  // A directory is listed in no fixed order. Sorting by byte value puts "A" (65) before "b" (98).
  std::sort(names.begin(), names.end());
  // The exact match also shows that a subfolder is listed like a file and that "." and ".." are
  // left out.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));

  std::string cwd;
  ASSERT_EQ(host.current_directory(cwd), 0);
  EXPECT_EQ(cwd, fs::current_path().string());
}

}  // namespace
}  // namespace tunecut
