// The cache of answers: its entries, how long each counts, where the folder is, and the
// folder itself on the real file system (private, written whole or not at all).
#include "cdclip/accuraterip/accuraterip_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// Tests the pure functions with fixed values, and CacheFolder in a temporary directory. bytes_of
// makes bodies and broken entries from strings, and mode_of reads back the permissions that
// opening and storing leave. The folder tests run in steps, where later checks rely on the files
// that earlier steps left behind.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// lstat looks at a link itself and not at its target, so a link in place of the folder would not
// show the target's mode. The mask drops the file type and keeps the permission bits.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AccurateRipCache, EntriesReadBackAsWritten) {
  // The first body holds a newline and a zero byte, which reading by line or as a C string would
  // cut short; the explicit length 4 keeps the zero in.
  const CacheEntry entries[] = {
      {DatabaseState::found, bytes_of(std::string("\x01\n\x00\xff", 4)), 1766000000},
      {DatabaseState::not_in_database, {}, 1},
      {DatabaseState::unreachable, {}, 1766000123},
  };
  for (const CacheEntry& entry : entries) {
    const auto back = decode_cache_entry(encode_cache_entry(entry));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, entry.state);
    EXPECT_EQ(back->body, entry.body);
    EXPECT_EQ(back->written_unix_seconds, entry.written_unix_seconds);
  }
  // In order: no format line, no time, an unknown state, a signed time, another format number, and
  // bytes after a state that has no body.
  const char* broken[] = {"",
                          "cdclip AccurateRip cache 1\nfound\n",
                          "cdclip AccurateRip cache 1\nlost\n5\n",
                          "cdclip AccurateRip cache 1\nfound\n-5\n",
                          "cdclip AccurateRip cache 2\nfound\n5\n",
                          "cdclip AccurateRip cache 1\nunreachable\n5\nmore"};
  for (const char* text : broken) EXPECT_FALSE(decode_cache_entry(bytes_of(text))) << text;
}

TEST(AccurateRipCache, AnAnswerCountsForADayAFailureForTenMinutes) {
  const std::int64_t now = 1766000000;
  const std::int64_t day = 86400;  // seconds
  struct Case {
    DatabaseState state;
    std::int64_t age_seconds;
    bool fresh;
  };
  // The found and unreachable lifetimes are tried one second before their end and right at it.
  const Case cases[] = {
      {DatabaseState::found, 0, true},
      {DatabaseState::found, day - 1, true},
      {DatabaseState::found, day, false},
      {DatabaseState::not_in_database, day - 1, true},
      {DatabaseState::unreachable, 599, true},
      {DatabaseState::unreachable, 600, false},
      // A clock set back: an entry from the future is not trusted.
      {DatabaseState::found, -60, false},
  };
  // The age is taken from now to get the time of writing, so an age of -60 puts the entry a minute
  // ahead.
  for (const Case& c : cases)
    EXPECT_EQ(is_fresh({c.state, {}, now - c.age_seconds}, now), c.fresh)
        << "state " << static_cast<int>(c.state) << " age " << c.age_seconds;
}

TEST(AccurateRipCache, FolderIsUnderXdgCacheHomeElseHome) {
  EXPECT_EQ(cache_folder_path("/c", "/h"), fs::path("/c/cdclip"));
  // Null, empty and relative values of the first path all fall back to the second, which must be
  // absolute too.
  EXPECT_EQ(cache_folder_path(nullptr, "/h"), fs::path("/h/.cache/cdclip"));
  EXPECT_EQ(cache_folder_path("", "/h"), fs::path("/h/.cache/cdclip"));
  EXPECT_EQ(cache_folder_path("relative", "/h"), fs::path("/h/.cache/cdclip"));
  EXPECT_EQ(cache_folder_path(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(cache_folder_path(nullptr, "relative"), std::nullopt);
}

TEST(AccurateRipCacheFolder, IsMadePrivateAndKeepsWholeEntries) {
  TempDir dir;
  const fs::path folder = dir / "home/.cache/cdclip";
  {
    // Opening makes the missing parent folders as well, and they must be as private as the last
    // one.
    CacheFolder cache(folder);
    ASSERT_TRUE(cache.is_open());
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(dir / "home/.cache"), 0700u);
    EXPECT_EQ(cache.load("dBAR-x"), std::nullopt);
    // The second store replaces the first under the same name, so load must give the later state
    // and body.
    ASSERT_TRUE(cache.store("dBAR-x", {DatabaseState::unreachable, {}, 10}));
    ASSERT_TRUE(cache.store("dBAR-x", {DatabaseState::found, bytes_of("blocks"), 20}));
    const auto entry = cache.load("dBAR-x");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state, DatabaseState::found);
    EXPECT_EQ(entry->body, bytes_of("blocks"));
    EXPECT_EQ(mode_of(folder / "dBAR-x"), 0600u);
    // The entry is the one name left: no temporary file outlives the rename.
    EXPECT_EQ(tunecut::testing::names_in(folder), std::vector<std::string>{"dBAR-x"});
  }
  // A folder that others can read is made private again; an entry of another format is
  // none.
  fs::permissions(folder, fs::perms::all);
  dir.write("home/.cache/cdclip/dBAR-y", "not an entry");
  CacheFolder again(folder);
  ASSERT_TRUE(again.is_open());
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(again.load("dBAR-y"), std::nullopt);
}

TEST(AccurateRipCacheFolder, FollowsNoSymbolicLink) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "cdclip");
  // The link leads to a real folder, so the refusal comes from the link and not from a missing
  // target.
  EXPECT_FALSE(CacheFolder(dir / "cdclip").is_open());

  CacheFolder cache(dir / "real");
  ASSERT_TRUE(cache.store("target", {DatabaseState::not_in_database, {}, 5}));
  // The target is a valid entry, so following the link would load it.
  fs::create_symlink(dir / "real/target", dir / "real/dBAR-z");
  EXPECT_EQ(cache.load("dBAR-z"), std::nullopt);
}

}  // namespace
}  // namespace tunecut::cdclip
