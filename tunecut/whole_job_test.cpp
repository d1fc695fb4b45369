// The whole job with the bundled interpreter: tunecut, batchsh and a stand-in extractor on
// PATH, real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "tunecut/expected_output_test.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// Writes its WAV file, records its arguments, and fails for the tracks listed in FAIL.
constexpr const char* fake_extractor =
    "#!/bin/sh\n"
    "printf '%s|' \"$@\" >> \"$(dirname \"$0\")/calls\"; echo >> \"$(dirname \"$0\")/calls\"\n"
    "case \" $FAIL \" in *\" $1 \"*) exit 1;; esac\n"
    "echo audio > \"$1\"\n";

class WholeJob : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "tools");
    fs::create_directories(work_);
    dir_.write("tools/cdclip", fake_extractor, fs::perms::owner_all);
  }

  ProgramResult tunecut(const std::vector<std::string>& args, std::string fail = "") {
    ProgramRun run = testing::built_program("tunecut", args, work_);
    run.env = {{"COMSPEC", std::nullopt},
               {"NO87", std::nullopt},
               {"PATH", (dir_ / "tools").string() + ":/usr/bin:/bin"},
               {"FAIL", fail}};
    return testing::run_program(run);
  }

  std::string log() const { return testing::read_file(work_ / "tunecut.log"); }
  std::string calls() const { return dir_.read("tools/calls"); }

  TempDir dir_;
  fs::path work_ = dir_ / "work";
};

TEST_F(WholeJob, TwoRunsAppendTheirTracksToTheLogInOrder) {
  ASSERT_EQ(tunecut({"4", "1-3"}).out, "");
  ASSERT_EQ(tunecut({"8", "7,5,6"}).out, "");
  EXPECT_EQ(log(),
            "Reading Track 001\r\nReading Track 002\r\nReading Track 003\r\n"
            "Reading Track 007\r\nReading Track 005\r\nReading Track 006\r\n");
  EXPECT_EQ(calls(),
            "TRACK001.wav|/track=001|/wav|/speed=4|\nTRACK002.wav|/track=002|/wav|/speed=4|\n"
            "TRACK003.wav|/track=003|/wav|/speed=4|\nTRACK007.wav|/track=007|/wav|/speed=8|\n"
            "TRACK005.wav|/track=005|/wav|/speed=8|\nTRACK006.wav|/track=006|/wav|/speed=8|\n");
  // The expected names stand in name order, although the second run took track 7 before 5 and 6.
  EXPECT_EQ(
      testing::names_in(work_),
      (std::vector<std::string>{"TRACK001.wav", "TRACK002.wav", "TRACK003.wav", "TRACK005.wav",
                                "TRACK006.wav", "TRACK007.wav", "tunecut.log"}));
}

TEST_F(WholeJob, AFailedTrackIsLoggedAndTheNextOneFollows) {
  tunecut({"4", "4-6"}, "TRACK005.wav");
  EXPECT_EQ(log(),
            "Reading Track 004\r\n"
            "Reading Track 005\r\n"
            "Error on command CDCLIP TRACK005.wav /track=005 /wav /speed=4\r\n"
            "Reading Track 006\r\n");
  EXPECT_EQ(testing::names_in(work_),
            (std::vector<std::string>{"TRACK004.wav", "TRACK006.wav", "tunecut.log"}));
}

TEST_F(WholeJob, AnExtractorInTheWorkingFolderIsNotRun) {
  // Someone left a program of the extractor's name in the shared folder.
  fs::path planted = work_ / "cdclip.exe";
  { std::ofstream(planted) << "#!/bin/sh\ntouch PLANTED\n"; }
  // A new stream file has no execute permission. Without this step the planted program could not
  // start anyway, and the test would prove nothing.
  fs::permissions(planted, fs::perms::owner_all);
  tunecut({"4", "2"});
  EXPECT_FALSE(fs::exists(work_ / "PLANTED"));
  EXPECT_EQ(calls(), "TRACK002.wav|/track=002|/wav|/speed=4|\n");
}

TEST_F(WholeJob, AnOldScriptOfAnyCaseIsReplacedAndDeletedAtTheEnd) {
  // On a case-sensitive file system these are three different files, yet the script's name must
  // answer to each of them.
  for (const char* old_name : {"$$$tmp$$.bat", "$$$Tmp$$.Bat", "$$$TMP$$.BAT"}) {
    { std::ofstream(work_ / old_name) << "echo old script >> hijacked.txt\r\n"; }
    tunecut({"4", "1"});
    EXPECT_FALSE(fs::exists(work_ / "hijacked.txt")) << old_name;
    EXPECT_EQ(testing::names_in(work_), (std::vector<std::string>{"TRACK001.wav", "tunecut.log"}))
        << old_name;
    // The log stays and grows over the rounds, but the WAV file must go so that the next listing
    // proves that its own round made one.
    fs::remove(work_ / "TRACK001.wav");
  }
  // The help and message paths delete a leftover script too.
  { std::ofstream(work_ / "$$$tmp$$.bat") << "left behind\r\n"; }
  tunecut({});
  EXPECT_FALSE(fs::exists(work_ / "$$$tmp$$.bat"));
}

TEST_F(WholeJob, AFullDiskWhileTheScriptIsWrittenGivesDiskFull) {
  // A file system with no room left: a small tmpfs, filled up.
  if (::mount("tunecut-test", work_.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  {
    std::ofstream fill(work_ / "filler", std::ios::binary);
    std::string block(1024, 'x');
    // 64 blocks of 1 KiB are eight times the 8 KiB mounted, so writing fails before the loop's
    // count runs out.
    for (int i = 0; i < 64 && fill; ++i) fill << block;
  }
  ProgramResult r = tunecut({"4", "1,2"});
  const std::string calls_seen = calls();
  // This must be read before the unmount: afterwards the name would be looked up in the folder
  // underneath, where no script was written, and the check would pass whatever the tool did.
  const bool script_left = fs::exists(work_ / "$$$TMP$$.BAT");
  ::umount(work_.c_str());
  EXPECT_EQ(r.out, testing::error_report(61));
  EXPECT_EQ(calls_seen, "");  // no track ran
  EXPECT_FALSE(script_left);  // the finish sequence deleted what stood on disk
}

}  // namespace
}  // namespace tunecut
