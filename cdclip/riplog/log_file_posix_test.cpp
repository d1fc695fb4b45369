// cdclip.log on disk: where it goes, one disc record for a run of copies of one disc,
// a failed write that leaves the log as it was, and copies that append at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/sys/system_calls.h"
#include "cdclip/riplog/log_file.h"
#include "cdclip/riplog/rip_log.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

// Null and empty settings must act alike, and the WAV names come with and without a folder.
TEST(LogPath, BesideTheWavUnlessTheSettingNamesAnotherOrNone) {
  const struct {
    const char* setting;
    std::string wav, path;
  } cases[] = {
      {nullptr, "TRACK001.wav", "cdclip.log"},
      {"", "/rips/disc/TRACK001.wav", "/rips/disc/cdclip.log"},
      {nullptr, "../disc/TRACK001.wav", "../disc/cdclip.log"},
      {"/var/log/mine.log", "TRACK001.wav", "/var/log/mine.log"},
      {"0", "TRACK001.wav", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(log_path_for(c.setting, c.wav), c.path) << c.wav;
}

// Only the lead-out varies, so equal arguments make equal records, and 9000 against 9001 stands
// for two different discs.
std::string disc(std::int32_t lead_out) {
  LogDisc d;
  d.date = "2026-05-01T12:34:56Z";
  d.drive = "TUNECUT FAKE DRIVE 1.0";
  d.read_offset_source = "none";
  d.toc = {{{1, 0, true}}, lead_out};
  return disc_record(d);
}

std::string track(int number) {
  LogTrack t;
  t.number = number;
  t.failure = "stopped";
  return track_record(t);
}

// The search goes on one character past each hit, so overlapping hits count as well.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LogFile, OneDiscRecordForCopiesOfOneDiscAndANewOneForAnother) {
  TempDir dir;
  const std::string path = (dir / "cdclip.log").string();
  // The second call repeats the first one's disc and adds only its track; the third changes the
  // lead-out. The file then holds disc, track, track, disc, track: five records.
  for (const auto& [lead_out, number] : {std::pair{9000, 1}, {9000, 2}, {9001, 1}})
    ASSERT_EQ(append_to_log(path, disc(lead_out), track(number)), "");
  std::string log;
  ASSERT_EQ(read_log(path, &log), "");
  EXPECT_EQ(count(log, "disc:\n"), 2);
  EXPECT_EQ(count(log, "track:\n"), 3);
  EXPECT_EQ(check_log(log).records, 5);
  EXPECT_EQ(check_log(log).problem, "");
  EXPECT_LT(log.find("lead-out: 9000"), log.find("number: 2"));
  EXPECT_LT(log.find("number: 2"), log.find("lead-out: 9001"));
}

// A write that takes half of what it is given and then finds the disk full.
ssize_t half_then_full(int fd, const void* bytes, std::size_t count) {
  // The flag lasts as long as the process, so only the first call writes anything and each later
  // one fails.
  static bool wrote_half = false;
  if (!wrote_half) {
    wrote_half = true;
    return ::write(fd, bytes, count / 2);
  }
  errno = ENOSPC;
  return -1;
}

TEST(LogFile, AWriteThatFailsLeavesTheLogAsItWasAndSaysWhy) {
  TempDir dir;
  const std::string path = (dir / "cdclip.log").string();
  ASSERT_EQ(append_to_log(path, disc(9000), track(1)), "");
  const std::string before = dir.read("cdclip.log");
  {
    const sys::SystemCallsReplaced full({&half_then_full});
    // The disc is already the log's last, so the write that fails is the track record's. Half of
    // it reaches the file before the error, so the log matches `before` only if that half is cut
    // off again.
    EXPECT_EQ(append_to_log(path, disc(9000), track(2)), path + ": No space left on device");
  }
  EXPECT_EQ(dir.read("cdclip.log"), before);
  // Opening the log makes a missing file but not a missing folder, so this fails before anything
  // is locked or written.
  EXPECT_EQ(append_to_log((dir / "missing" / "cdclip.log").string(), disc(9000), track(1)),
            (dir / "missing" / "cdclip.log").string() + ": No such file or directory");
  std::string text;
  EXPECT_EQ(read_log(dir.path().string(), &text), dir.path().string() + ": Is a directory");
}

TEST(LogFile, CopiesThatAppendAtOnceLeaveEverySealWhole) {
  TempDir dir;
  const std::string path = (dir / "cdclip.log").string();
  constexpr int writers = 4, records = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    // Each child opens the log for itself inside append_to_log, so their flocks shut each other
    // out; a descriptor inherited over the fork would share one lock.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must end in _exit: falling out of this block would have it fork children of its
    // own and run the parent's checks.
    if (pid == 0) {
      bool ok = true;
      for (int r = 0; r < records; ++r)
        ok = ok && append_to_log(path, disc(9000), track(r + 1)).empty();
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string log;
  ASSERT_EQ(read_log(path, &log), "");
  EXPECT_EQ(check_log(log).problem, "");
  // Four writers with 25 tracks each make 100 track records. The child that gets the lock first
  // adds the disc record and the others find it there, so the total is 101.
  EXPECT_EQ(check_log(log).records, writers * records + 1);
}

}  // namespace
}  // namespace tunecut::cdclip
