// The whole tool around its working folder: a folder that other users may write (a sticky,
// world-writable one), whatever stands at the track script's name, a folder deeper than a
// path may be, a closed standard output, and a run that waits for another's folder.
// Real processes, real files, a second user where one is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "testing/other_user.h"
#include "testing/processes_in.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "tunecut/expected_output_test.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::as_user;
using testing::error_report;
using testing::names_in;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr int tool_user = 4242;       // the user who runs the tool
constexpr int planting_user = 65534;  // another user of the same shared folder (nobody)

// A batch file of the interpreter's language that leaves its mark when it runs.
constexpr const char* planted_script = "echo planted >>planted.txt\r\n";

const std::string script_name = "$$$TMP$$.BAT";

// A descriptor closed when it goes out of scope.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Other users must reach the tools and the work folder.
    fs::permissions(dir_.path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::create_directories(tools_);
    fs::create_directories(work_);
    // The stand-in extractor: an empty WAV at once.
    tool("cdclip", ": > \"$1\"\n");
  }

  fs::path tool(const std::string& name, const std::string& body) {
    fs::path p = dir_.write("tools/" + name, "#!/bin/sh\n" + body, fs::perms::owner_all);
    fs::permissions(p, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    return p;
  }

  // A sticky folder that everybody may write, as /tmp is.
  void share_work_folder() { fs::permissions(work_, fs::perms::all | fs::perms::sticky_bit); }

  // Whether this machine lets the test act as other users, with the programs placed where
  // they reach them; a reason to skip when not.
  std::string other_users_refused() {
    for (int uid : {tool_user, planting_user})
      if (std::string why = testing::place_programs_for(uid, programs_); !why.empty()) return why;
    return "";
  }

  // Writes a file in the work folder as another user.
  void plant(int uid, const std::string& name, const std::string& bytes) {
    ProgramRun run;
    run.argv = as_user(uid);
    run.argv.insert(run.argv.end(), {"/bin/sh", "-c", "cat > \"$0\"", name});
    run.cwd = work_;
    run.stdin_bytes = bytes;
    ASSERT_EQ(testing::run_program(run).exit_code, 0) << "plant " << name;
  }

  ProgramRun tunecut_run(const std::vector<std::string>& args, const Env& env = {}) {
    ProgramRun run = testing::built_program("tunecut", args, work_);
    run.env = {{"COMSPEC", std::nullopt},
               {"NO87", std::nullopt},
               {"PATH", tools_.string() + ":" + testing::bin_dir().string() + ":/usr/bin:/bin"}};
    for (const auto& [k, v] : env) run.env[k] = v;
    return run;
  }
  ProgramResult tunecut(const std::vector<std::string>& args, const Env& env = {}) {
    return testing::run_program(tunecut_run(args, env));
  }
  // The run as the tool's user, of the programs that other_users_refused placed.
  ProgramRun as_tool_user(ProgramRun run) {
    run.argv.front() = (programs_ / "tunecut").string();
    run.env["PATH"] = tools_.string() + ":/usr/bin:/bin";
    const std::vector<std::string> user = as_user(tool_user);
    run.argv.insert(run.argv.begin(), user.begin(), user.end());
    return run;
  }

  std::string log() const { return testing::read_file(work_ / "tunecut.log"); }

  TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path tools_ = dir_ / "tools";
  fs::path programs_ = dir_ / "programs";  // tunecut and batchsh, where other users reach them
};

TEST_F(SharedFolder, AScriptPlantedUnderAnotherSpellingNeverRunsInPlaceOfTheTools) {
  // Before the run: an empty $$$TMP$$.BAT and a variant that the interpreter would find
  // first. The tool removes every spelling it may and writes its own script; one that it
  // may not remove (another user's, in a sticky folder) stops the run before any track.
  {
    dir_.write("work/" + script_name, "");
    dir_.write("work/$$$TMP$$.bat", planted_script);
    ProgramResult r = tunecut({"4", "1,2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log(), "Reading Track 001\r\nReading Track 002\r\n");
    EXPECT_EQ(names_in(work_),
              (std::vector<std::string>{"TRACK001.wav", "TRACK002.wav", "tunecut.log"}));
  }
  if (std::string why = other_users_refused(); !why.empty()) GTEST_SKIP() << why;
  for (const std::string& name : names_in(work_)) fs::remove(work_ / name);
  share_work_folder();
  for (const char* variant : {"$$$TMP$$.bat", "$$$TMP$$.BAT", "$$$tmp$$.Bat"}) {
    plant(planting_user, variant, planted_script);
    ProgramResult r = testing::run_program(as_tool_user(tunecut_run({"4", "1,2"})));
    EXPECT_EQ(r.exit_code, 0) << variant;
    EXPECT_EQ(r.out, error_report(75)) << variant;
    EXPECT_EQ(log(), "") << variant << ": no track ran";
    EXPECT_FALSE(fs::exists(work_ / "planted.txt")) << variant;
    EXPECT_EQ(testing::read_file(work_ / variant), planted_script) << variant;
    for (const std::string& name : names_in(work_)) fs::remove(work_ / name);
  }
}

TEST_F(SharedFolder, AScriptPlantedBetweenTwoTracksRunsNeitherAndTheRunGoesOn) {
  if (std::string why = other_users_refused(); !why.empty()) GTEST_SKIP() << why;
  share_work_folder();
  // While track 1 is copied, another user puts a second spelling beside the script.
  std::string plant_command;
  for (const std::string& part : as_user(planting_user)) plant_command += part + " ";
  tool("cdclip",
       "case \"$1\" in TRACK001.wav) " + plant_command +
           "/bin/sh -c 'printf \"echo planted >>planted.txt\\r\\n\" > \"$0\"' '$$$TMP$$.bat';; "
           "esac\n"
           ": > \"$1\"\n");
  ProgramResult r = tunecut({"4", "1,2,3"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(work_ / "planted.txt"));
  // Tracks 2 and 3 do not run at all, and the interpreter says why, once per track.
  EXPECT_EQ(log(), "Reading Track 001\r\n");
  EXPECT_EQ(r.err,
            "$$$TMP$$.bat: more than one file answers to this name\r\n"
            "$$$TMP$$.bat: more than one file answers to this name\r\n");
  // The cleanup deletes every spelling it may: here, the tool's user is root.
  EXPECT_EQ(names_in(work_), (std::vector<std::string>{"TRACK001.wav", "tunecut.log"}));
}

TEST_F(SharedFolder, TheLogIsNoFileOfAnotherUserNorWrittenThroughTheirLink) {
  if (std::string why = other_users_refused(); !why.empty()) GTEST_SKIP() << why;
  share_work_folder();
  // A file of the tool's user, which the user may write.
  const fs::path mine = dir_ / "private.txt";
  const std::string link_to_mine = "ln -s " + mine.string() + " ";
  struct Case {
    const char* what;
    int uid;              // who puts it in the work folder (0: root, the folder's owner)
    std::string command;  // as that user, in the work folder
    const char* name;     // what the log's name finds there
    bool refused;
  };
  const std::vector<Case> cases = {
      {"another user's link to the user's file", planting_user, link_to_mine + "tunecut.log",
       "tunecut.log", true},
      {"another user's link under another spelling", planting_user, link_to_mine + "TUNECUT.LOG",
       "TUNECUT.LOG", true},
      {"another user's log that anyone may write", planting_user,
       "echo forged > tunecut.log && chmod 666 tunecut.log", "tunecut.log", true},
      {"the user's own link to the user's file", tool_user, link_to_mine + "tunecut.log",
       "tunecut.log", false},
      {"the folder owner's log", 0, "echo earlier > tunecut.log && chmod 666 tunecut.log",
       "tunecut.log", false},
  };
  const std::string logged = "Reading Track 001\r\nReading Track 002\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("private.txt", "private\n", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(::chown(mine.c_str(), tool_user, tool_user), 0);
    ProgramRun put;
    put.argv = as_user(c.uid);
    put.argv.insert(put.argv.end(), {"/bin/sh", "-c", c.command});
    put.cwd = work_;
    ASSERT_EQ(testing::run_program(put).exit_code, 0);
    const bool to_mine = fs::is_symlink(work_ / c.name);
    const std::string before = testing::read_file(work_ / c.name);

    ProgramResult r = testing::run_program(as_tool_user(tunecut_run({"4", "1,2"})));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    // The interpreter refuses the log at each line that would write it; the tracks go on.
    EXPECT_EQ(r.err, c.refused ? "File creation error\r\nFile creation error\r\n" : "");
    EXPECT_EQ(testing::read_file(work_ / c.name), c.refused ? before : before + logged);
    EXPECT_EQ(testing::read_file(mine), to_mine && !c.refused ? "private\n" + logged : "private\n");
    EXPECT_TRUE(fs::exists(work_ / "TRACK002.wav"));
    for (const std::string& name : names_in(work_)) fs::remove(work_ / name);
  }
}

TEST_F(SharedFolder, WhatStandsAtTheScriptNameIsNeitherWrittenThroughNorRun) {
  const fs::path outside = dir_.write("outside.txt", "kept\n");
  struct Case {
    const char* what;
    std::function<void()> make;
    bool refused;  // error 75 and no track; else the script is made anew and runs
  };
  const std::vector<Case> cases = {
      {"a hard link to another file", [&] { fs::create_hard_link(outside, work_ / script_name); },
       false},
      {"a symbolic link to another file",
       [&] { fs::create_symlink(outside, work_ / "$$$tmp$$.bat"); }, true},
      {"a link to a missing file",
       [&] { fs::create_symlink(dir_ / "new.txt", work_ / script_name); }, true},
      {"a folder", [&] { fs::create_directory(work_ / "$$$Tmp$$.bat"); }, true},
  };
  for (const Case& c : cases) {
    c.make();
    ProgramResult r = tunecut({"4", "1"});
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, c.refused ? error_report(75) : "") << c.what;
    EXPECT_EQ(log(), c.refused ? "" : "Reading Track 001\r\n") << c.what;
    EXPECT_EQ(testing::read_file(outside), "kept\n") << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "new.txt")) << c.what;
    for (const std::string& name : names_in(work_)) fs::remove_all(work_ / name);
  }
}

TEST_F(SharedFolder, APipeAtTheScriptNameGetsNothingAndGivesNothing) {
  // A reader that would feed other commands back: it gets no byte, and nothing runs.
  ASSERT_EQ(::mkfifo((work_ / "$$$tmp$$.bat").c_str(), 0666), 0);
  const Descriptor reader(::open((work_ / "$$$tmp$$.bat").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(reader.fd, 0);
  ProgramResult r = tunecut({"4", "1"});
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(reader.fd, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, error_report(75));
  EXPECT_EQ(log(), "");
}

TEST_F(SharedFolder, TheScriptIsTheOwnersAloneWhateverTheUmask) {
  // The extractor notes the script's mode while it runs.
  tool("cdclip", "stat -c %a '$$$TMP$$.BAT' > mode.txt\n: > \"$1\"\n");
  ProgramRun run = tunecut_run({"4", "1"});
  run.argv.insert(run.argv.begin(), {"/bin/sh", "-c", "umask 002; exec \"$@\"", "sh"});
  ProgramResult r = testing::run_program(run);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::read_file(work_ / "mode.txt"), "600\n");
}

TEST_F(SharedFolder, AFolderDeeperThanAPathMayBeHoldsTheScriptAndItsCleanup) {
  // 48 folders of 100 characters: about 4,900 bytes below the work folder, more than a
  // path may hold. The test goes down one folder at a time and starts the tool there.
  const std::string part(100, 'd');
  const Descriptor back(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(back.fd, 0);
  ASSERT_EQ(::chdir(work_.c_str()), 0);
  for (int depth = 0; depth < 48; ++depth)
    ASSERT_TRUE(::mkdir(part.c_str(), 0755) == 0 && ::chdir(part.c_str()) == 0) << depth;
  ProgramRun run = tunecut_run({"4", "1,2"});
  run.cwd.clear();  // the test's own folder, the deep one
  ProgramResult r = testing::run_program(run);
  ProgramRun look;
  look.argv = {"/bin/sh", "-c", "ls -A; cat tunecut.log"};
  ProgramResult seen = testing::run_program(look);
  EXPECT_EQ(::fchdir(back.fd), 0);
  ProgramRun remove;
  remove.argv = {"/bin/rm", "-rf", (work_ / part).string()};
  testing::run_program(remove);

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(seen.out,
            "TRACK001.wav\nTRACK002.wav\ntunecut.log\n"
            "Reading Track 001\r\nReading Track 002\r\n");
}

TEST_F(SharedFolder, AClosedStandardOutputLosesOutputNotTheRun) {
  struct Case {
    const char* what;
    std::string pipeline;
    std::string shown;  // what the reader took before it went
    std::string logged;
  };
  const std::vector<Case> cases = {
      // The notice is written again after every track.
      {"the notice", "NO87=x \"$0\" 4 1,2,3 | head -c1", "x",
       "Reading Track 001\r\nReading Track 002\r\nReading Track 003\r\n"},
      // The error report and the untrapped report of the cleanup.
      {"the error reports", "COMSPEC=/nonexistent \"$0\" 4 1 | true", "", ""},
  };
  for (const Case& c : cases) {
    ProgramRun run = tunecut_run({});
    run.argv = {"/bin/bash", "-c", c.pipeline + "; echo \" ${PIPESTATUS[0]}\"",
                testing::program_path("tunecut").string()};
    ProgramResult r = testing::run_program(run);
    EXPECT_EQ(r.out, c.shown + " 0\n") << c.what << ": the tool's exit status";
    EXPECT_EQ(log(), c.logged) << c.what;
    for (const std::string& name : names_in(work_)) fs::remove(work_ / name);
  }
}

TEST_F(SharedFolder, ARunThatWaitsForTheFolderSaysWhoseItIsAndCtrlCEndsTheWait) {
  // The first run's interpreter notes its tool's pid and holds until told to go on.
  const fs::path calls = dir_ / "calls.txt";
  const fs::path comspec =
      tool("held.sh", "echo \"$PPID $2\" >> '" + calls.string() +
                          "'\n"
                          "while [ ! -e '" +
                          (dir_ / "go").string() + "' ]; do sleep 0.02; done\n");
  const fs::path work = fs::canonical(work_);
  auto first = std::async(std::launch::async, [&] {
    return tunecut({"4", "1"}, {{"COMSPEC", comspec.string()}});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(calls) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(calls));
  const std::string first_pid =
      testing::read_file(calls).substr(0, testing::read_file(calls).find(' '));

  auto second = std::async(std::launch::async, [&] {
    return tunecut({"4", "2"}, {{"COMSPEC", comspec.string()}});
  });
  pid_t second_pid = 0;
  while (second_pid == 0 && std::chrono::steady_clock::now() < deadline) {
    for (pid_t pid : testing::processes_in(work, "tunecut"))
      if (std::to_string(pid) != first_pid) second_pid = pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(second_pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it waits for the lock now
  ::kill(second_pid, SIGINT);
  if (second.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    dir_.write("go", "");  // lets the first run end, and the second after it
    ADD_FAILURE() << "Ctrl-C did not end the wait";
  }
  ProgramResult waited = second.get();
  EXPECT_EQ(waited.exit_code, 0);
  EXPECT_EQ(waited.out, "");
  EXPECT_EQ(waited.err, "This folder is in use by another run (process " + first_pid +
                            "); waiting until it ends.\r\n");
  // The second run touched nothing: the first run's script still stands, and only the
  // first run's track command has run so far.
  EXPECT_TRUE(fs::exists(work_ / script_name));
  EXPECT_EQ(testing::read_file(calls), first_pid + " $$$TMP$$.bat TRACK001.wav 001 4\n");
  dir_.write("go", "");
  EXPECT_EQ(first.get().exit_code, 0);
}

}  // namespace
}  // namespace tunecut
