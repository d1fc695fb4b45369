// Kept listings on the real file system: a change to a folder is seen at once, a folder
// changed lately is read anew every time, and a kept listing that is torn, of another
// state, not the user's own or a link is read past; without a cache folder all is listed.
#include "batchsh/listing_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batchsh/command_search.h"
#include "batchsh/counting_file_system_test.h"
#include "batchsh/listing_file.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

constexpr fs::perms program_perms = fs::perms::owner_all;
constexpr std::int64_t second_ns = 1'000'000'000;

class FixedClock : public Clock {
 public:
  std::int64_t now_ns() const override { return ns; }
  std::int64_t ns = 0;
};

TEST(ListingCache, AListingIsKeptOnlyWhenTheFolderStoodStillForTheMargin) {
  const std::int64_t began = 1'797'829'840 * second_ns;
  struct Case {
    std::int64_t mtime_before_ns, ctime_before_ns;  // how long before the listing began
    bool settled;
  };
  const Case cases[] = {
      {settled_margin_ns, settled_margin_ns, true},
      {3600 * second_ns, settled_margin_ns, true},
      {settled_margin_ns - 1, 3600 * second_ns, false},
      // ctime moves with any change, mtime set back by hand included.
      {3600 * second_ns, settled_margin_ns - 1, false},
      {0, 0, false},
      // A stamp from the future (a clock set back) is never settled.
      {-60 * second_ns, 3600 * second_ns, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_settled({1, 2, began - c.mtime_before_ns, began - c.ctime_before_ns}, began),
              c.settled)
        << "mtime " << c.mtime_before_ns << " ns and ctime " << c.ctime_before_ns << " ns before";
}

// A folder on PATH, listed through a cache in the test's folder, with a clock that the test
// sets instead of waiting for it.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class CachedFolderTest : public ::testing::Test {
 protected:
  CachedFolderTest() { fs::create_directory(tmp_ / "bin"); }

  // The folder's mtime an hour back: the next change to the folder surely moves it, however
  // coarse the file system's clock. (Outside a test the margin sees to that: a folder that
  // changed within it is not kept.)
  void age_mtime() {
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, bin().c_str(), times, 0), 0);
  }

  std::string bin() const { return (tmp_ / "bin").string(); }
  fs::path cache_folder() const { return tmp_ / "cache/batchsh"; }
  DirectoryStamp stamp() { return *host_->directory_stamp(bin()); }
  // The clock a while after the folder's last change: its listing may be kept.
  void settle() { clock_.ns = stamp().ctime_ns + settled_margin_ns; }
  void add_program(const std::string& name) { tmp_.write("bin/" + name, "x", program_perms); }
  CommandTarget find(const std::string& word) { return find_command(files_, word, bin()); }
  std::vector<std::string> kept() const { return tunecut::testing::names_in(cache_folder()); }

  TempDir tmp_;
  std::unique_ptr<ShellFileSystem> host_ = make_posix_shell_file_system();
  CountingFileSystem counting_{*host_};
  FixedClock clock_;
  CachingShellFileSystem files_{counting_, cache_folder().string(), clock_};
};

TEST_F(CachedFolderTest, AKeptFolderThatGainsAnotherSpellingIsSeenAtOnce) {
  add_program("gzip");
  age_mtime();
  settle();
  EXPECT_EQ(find("cdclip.exe").kind, CommandTarget::none);
  EXPECT_EQ(counting_.listings, 1);
  EXPECT_EQ(kept(), std::vector<std::string>{listing_file_name(stamp())});
  EXPECT_EQ(find("cdclip.exe").kind, CommandTarget::none);
  EXPECT_EQ(find("GZIP.EXE").path, bin() + "/gzip");
  EXPECT_EQ(counting_.listings, 1);  // both from the kept listing

  add_program("CDCLIP.EXE");
  const CommandTarget found = find("cdclip.exe");
  EXPECT_EQ(found.kind, CommandTarget::program);
  EXPECT_EQ(found.path, bin() + "/CDCLIP.EXE");
  EXPECT_EQ(counting_.listings, 2);
}

TEST_F(CachedFolderTest, AFolderChangedWithinTheMarginIsListedEveryTime) {
  add_program("CdClip");
  for (const std::int64_t since_change_ns : {std::int64_t{0}, second_ns, settled_margin_ns - 1}) {
    clock_.ns = stamp().ctime_ns + since_change_ns;
    counting_.listings = 0;
    EXPECT_EQ(find("cdclip.exe").path, bin() + "/CdClip");
    EXPECT_EQ(find("cdclip.exe").path, bin() + "/CdClip");
    EXPECT_EQ(counting_.listings, 2) << since_change_ns << " ns after the change";
    EXPECT_EQ(kept(), std::vector<std::string>{}) << since_change_ns << " ns after the change";
  }
  // A folder that changes while it is listed is not kept either: the listing may have
  // missed the change, and the stamp it was read under is gone.
  age_mtime();
  settle();
  counting_.during_listing = [&] { add_program("other"); };
  EXPECT_EQ(find("cdclip.exe").path, bin() + "/CdClip");
  EXPECT_EQ(kept(), std::vector<std::string>{});
  counting_.during_listing = nullptr;
  settle();
  EXPECT_EQ(find("cdclip.exe").path, bin() + "/CdClip");
  EXPECT_EQ(kept(), std::vector<std::string>{listing_file_name(stamp())});
}

TEST_F(CachedFolderTest, AKeptListingCountsOnlyWhenWholeOfThisStateAndTheUsersOwn) {
  add_program("CdClip");
  settle();
  const DirectoryStamp now = stamp();
  const std::string file = (cache_folder() / listing_file_name(now)).string();
  const std::string planted = encode_listing(now, {"ghost", "CDCLIP"});
  const auto plant = [&](const std::string& bytes) {
    fs::create_directories(cache_folder());
    fs::remove(file);
    tmp_.write("cache/batchsh/" + listing_file_name(now), bytes);
  };
  // A kept listing is taken as it is: here it hides the program. Its names only offer
  // themselves: "CDCLIP" is not there and does not run.
  plant(planted);
  EXPECT_EQ(find("cdclip.exe").kind, CommandTarget::none);
  EXPECT_EQ(counting_.listings, 0);

  std::string damaged = planted;
  damaged[damaged.find("ghost")] = 'G';
  struct Case {
    const char* what;
    std::function<void()> make;
    bool needs_root = false;
  };
  const Case cases[] = {
      {"torn", [&] { plant(planted.substr(0, planted.size() - 3)); }},
      {"damaged", [&] { plant(damaged); }},
      {"of the folder's state before",
       [&] {
         plant(encode_listing({now.device, now.inode, now.mtime_ns - second_ns, now.ctime_ns},
                              {"ghost"}));
       }},
      {"a link to a whole one",
       [&] {
         tmp_.write("elsewhere", planted);
         fs::remove(file);
         fs::create_symlink(tmp_ / "elsewhere", file);
       }},
      {"another user's",
       [&] {
         plant(planted);
         EXPECT_EQ(::chown(file.c_str(), 4242, 4242), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;  // files of another user need root
    c.make();
    counting_.listings = 0;
    EXPECT_EQ(find("cdclip.exe").path, bin() + "/CdClip") << c.what;
    EXPECT_EQ(counting_.listings, 1) << c.what;
    // The folder's own listing replaces it.
    EXPECT_EQ(decode_listing(tunecut::testing::read_file(file), now),
              (std::vector<std::string>{"CdClip"}))
        << c.what;
  }
}

TEST_F(CachedFolderTest, WithoutACacheFolderEveryListingIsRead) {
  add_program("CdClip");
  settle();
  tmp_.write("file", "");
  CachingShellFileSystem unusable(counting_, (tmp_ / "file/batchsh").string(), clock_);
  CachingShellFileSystem none(counting_, std::nullopt, clock_);
  for (CachingShellFileSystem* files : {&unusable, &none}) {
    counting_.listings = 0;
    EXPECT_EQ(find_command(*files, "cdclip.exe", bin()).path, bin() + "/CdClip");
    EXPECT_EQ(find_command(*files, "cdclip.exe", bin()).path, bin() + "/CdClip");
    EXPECT_EQ(counting_.listings, 2);
  }
  // Nor is a folder named relative to the current one kept, nor the current one itself.
  const fs::path old_dir = fs::current_path();
  fs::current_path(tmp_.path());
  add_program("run.bat");
  settle();
  counting_.listings = 0;
  EXPECT_EQ(find_command(files_, "cdclip.exe", "bin").path, "bin/CdClip");
  EXPECT_EQ(find_command(files_, "bin/CDCLIP.EXE", "").path, "bin/CdClip");
  EXPECT_EQ(counting_.listings, 2);
  fs::current_path(old_dir);
  EXPECT_FALSE(fs::exists(cache_folder()));
}

}  // namespace
}  // namespace tunecut::batchsh
