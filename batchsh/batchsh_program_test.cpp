// The batchsh program itself, run as the tool runs it: the track script with a stand-in
// extractor, the cleanup command, typed lines, errors and a user's Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "batchsh/listing_file.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::TempDir;

const std::string track_script =
    "@echo off\r\n"
    "Echo Reading Track %2 >>tunecut.log\r\n"
    "cdclip.exe %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9\r\n"
    "if errorlevel 1 goto error\r\n"
    " goto end\r\n"
    ":error\r\n"
    "echo Error on command CDCLIP %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9 >>tunecut.log\r\n"
    ":end\r\n";
const std::string track_command = "$$$TMP$$.bat TRACK005.wav 005 4";
const std::string cleanup = "if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT";
constexpr fs::perms program_perms = fs::perms::owner_all;

// A work folder (the current directory) and a bin folder on PATH with a stand-in cdclip
// that writes one line per argument to args.txt and ends as its body says.
class BatchshProgramTest : public ::testing::Test {
 protected:
  BatchshProgramTest() {
    fs::create_directory(tmp_ / "work");
    fs::create_directory(tmp_ / "bin");
  }

  void stand_in_cdclip(const std::string& end) {
    tmp_.write("bin/cdclip",
               "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n" + end + "\n",
               program_perms);
  }

  ProgramResult batchsh(std::vector<std::string> args, std::string stdin_bytes = "",
                        const std::map<std::string, std::optional<std::string>>& env = {}) {
    ProgramRun run;
    run.argv = {testing::program_path("batchsh").string()};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.cwd = tmp_ / "work";
    run.env["PATH"] = (tmp_ / "bin").string() + ":/usr/bin:/bin";
    run.stdin_bytes = std::move(stdin_bytes);
    for (const auto& [name, value] : env) run.env[name] = value;
    return testing::run_program(run);
  }
  ProgramResult line(const std::string& text) { return batchsh({"/C", text}); }

  std::string work(const std::string& name) const { return tmp_.read("work/" + name); }
  bool in_work(const std::string& name) const { return tmp_.exists("work/" + name); }

  TempDir tmp_;
};

TEST_F(BatchshProgramTest, TrackScriptLogsTheTrackAndGivesTheExtractorFourArguments) {
  tmp_.write("work/$$$tmp$$.bat", track_script);
  stand_in_cdclip("exit 0");
  ProgramResult r = line(track_command);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // No blank before the CR LF: the blank before ">>" does not reach the file.
  EXPECT_EQ(work("tunecut.log"), "Reading Track 005\r\n");
  EXPECT_EQ(work("args.txt"), "TRACK005.wav\n/track=005\n/wav\n/speed=4\n");
}

TEST_F(BatchshProgramTest, FailedExtractionAddsTheErrorLine) {
  tmp_.write("work/$$$TMP$$.BAT", track_script);
  tmp_.write("work/tunecut.log", "earlier run\r\n");
  stand_in_cdclip("exit 1");
  ProgramResult r = line(track_command);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(work("tunecut.log"),
            "earlier run\r\n"
            "Reading Track 005\r\n"
            "Error on command CDCLIP TRACK005.wav /track=005 /wav /speed=4\r\n");
}

TEST_F(BatchshProgramTest, ExtractorInTheWorkFolderIsNotRun) {
  tmp_.write("work/$$$tmp$$.bat", track_script);
  tmp_.write("work/cdclip", "#!/bin/sh\necho planted > planted.txt\n", program_perms);
  tmp_.write("work/cdclip.exe", "#!/bin/sh\necho planted > planted.txt\n", program_perms);
  ProgramResult r = line(track_command);
  EXPECT_FALSE(in_work("planted.txt"));
  EXPECT_EQ(r.err, "Bad command or file name\r\n");
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_EQ(
      work("tunecut.log"),
      "Reading Track 005\r\nError on command CDCLIP TRACK005.wav /track=005 /wav /speed=4\r\n");
}

TEST_F(BatchshProgramTest, CleanupDeletesTheScriptWhateverTheCaseAndIsQuietWhenAbsent) {
  for (const char* name : {"$$$TMP$$.BAT", "$$$tmp$$.bat", "$$$Tmp$$.Bat"}) {
    tmp_.write(std::string("work/") + name, track_script);
    ProgramResult r = line(cleanup);
    EXPECT_FALSE(in_work(name)) << "name=" << name;
    EXPECT_EQ(r.exit_code, 0) << "name=" << name;
    EXPECT_EQ(r.out + r.err, "") << "name=" << name;
  }
  ProgramResult r = line(cleanup);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
  // A link at the script's name goes, and what it points to stays.
  tmp_.write("target.txt", "keep");
  fs::create_symlink(tmp_ / "target.txt", tmp_ / "work/$$$tmp$$.bat");
  line(cleanup);
  EXPECT_FALSE(fs::is_symlink(tmp_ / "work/$$$tmp$$.bat"));
  EXPECT_EQ(tmp_.read("target.txt"), "keep");
}

TEST_F(BatchshProgramTest, UserStopsTheExtractorWithCtrlC) {
  // The extractor dies from SIGINT: the stopped track is logged as failed (a copy that
  // was stopped is no copy), and batchsh itself ends by SIGINT, so its caller sees the stop.
  tmp_.write("work/$$$tmp$$.bat", track_script);
  stand_in_cdclip("kill -INT $$");
  ProgramResult r = line(track_command);
  EXPECT_EQ(r.term_signal, SIGINT);
  EXPECT_EQ(work("tunecut.log"),
            "Reading Track 005\r\n"
            "Error on command CDCLIP TRACK005.wav /track=005 /wav /speed=4\r\n");
}

TEST_F(BatchshProgramTest, ProgramOnTheCommandLineGivesItsStatusOutputAndSignal) {
  tmp_.write("bin/prog", "#!/bin/sh\necho \"out $*\"\necho err >&2\nexit ${1:-0}\n", program_perms);
  ProgramResult r = line("PROG.EXE 7 x >>out.txt");
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(work("out.txt"), "out 7 x\n");
  tmp_.write("bin/stopped", "#!/bin/sh\nkill -INT $$\n", program_perms);
  EXPECT_EQ(line("stopped").term_signal, SIGINT);
}

TEST_F(BatchshProgramTest, CommandSwitchAndArguments) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"/C", "echo hello"}, 0, "hello\r\n", ""},
      {{"/c", "echo hello"}, 0, "hello\r\n", ""},
      {{"/C", "echo", "two", "words"}, 0, "two words\r\n", ""},
      {{"/C"}, 0, "", ""},
      {{"/K", "echo x"}, 2, "", "Usage: batchsh [/C line]\r\n"},
      {{"/C", "nosuchprogram"}, 127, "", "Bad command or file name\r\n"},
      {{"/C", "if errorlevel goto x"}, 1, "", "Syntax error\r\n"},
      {{"/C", "echo a | sort"}, 1, "", "Pipes are not supported\r\n"},
      {{"/C", "exit 9"}, 9, "", ""},
  };
  for (const auto& c : cases) {
    ProgramResult r = batchsh(c.args);
    std::string shown = c.args.size() > 1 ? c.args[1] : "";
    EXPECT_EQ(r.exit_code, c.exit_code) << "line=" << shown;
    EXPECT_EQ(r.out, c.out) << "line=" << shown;
    EXPECT_EQ(r.err, c.err) << "line=" << shown;
  }
}

TEST_F(BatchshProgramTest, LinesFromStandardInputUntilExit) {
  tmp_.write("bin/fail", "#!/bin/sh\nexit 2\n", program_perms);
  ProgramResult r = batchsh({},
                            "echo one\r\n"
                            "fail\n"
                            "if errorlevel 2 echo two >>Log.txt\n"
                            "  ECHO three >>LOG.TXT\n"
                            "exit\n"
                            "echo never\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "one\r\n");  // no prompt: standard input is no terminal
  EXPECT_EQ(work("Log.txt"), "two\r\nthree\r\n");
  // At the end of input without "exit", and with a last line that has no line end.
  r = batchsh({}, "echo a\necho b");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "a\r\nb\r\n");
}

TEST_F(BatchshProgramTest, BatchFileFoundAlongPathWithEchoOn) {
  tmp_.write("bin/Greet.Bat", "echo hi %1\n");
  ProgramResult r = line("greet.bat there");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "echo hi there\r\nhi there\r\n");
}

TEST_F(BatchshProgramTest, ABareNameRunsTheBatchFileOfTheCurrentFolderFirst) {
  // Typed, and from a batch file that itself was found along PATH: the current folder's
  // batch file wins over PATH's batch file and program of that name.
  tmp_.write("work/PARAMS.BAT", "@echo work %1\r\n");
  tmp_.write("work/dup.bat", "@echo work dup\r\n");
  tmp_.write("bin/dup.bat", "@echo path dup\r\n");
  tmp_.write("bin/params", "#!/bin/sh\necho path program\n", program_perms);
  tmp_.write("bin/outer.bat", "@dup\r\n");
  ProgramResult r = line("Params one");
  EXPECT_EQ(r.out + r.err, "work one\r\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(line("outer").out, "work dup\r\n");
  // A program still never comes from the current folder.
  tmp_.write("work/helper", "#!/bin/sh\necho planted > planted.txt\n", program_perms);
  EXPECT_EQ(line("helper").exit_code, 127);
  EXPECT_FALSE(in_work("planted.txt"));
}

TEST_F(BatchshProgramTest, ABatchFileNameThatTwoFilesAnswerToRunsNeither) {
  tmp_.write("work/$$$TMP$$.BAT", track_script);
  tmp_.write("work/$$$TMP$$.bat", "echo planted >>planted.txt\r\n");
  stand_in_cdclip("exit 0");
  ProgramResult r = line(track_command);
  EXPECT_EQ(r.exit_code, 126);
  EXPECT_EQ(r.err, "$$$TMP$$.bat: more than one file answers to this name\r\n");
  EXPECT_FALSE(in_work("planted.txt"));
  EXPECT_FALSE(in_work("tunecut.log"));
  EXPECT_FALSE(in_work("args.txt"));
}

TEST_F(BatchshProgramTest, APipeWithoutReaderIsNoFileToWriteOrRun) {
  // Neither a redirection into it nor a batch file of that name waits for a reader.
  ASSERT_EQ(::mkfifo((tmp_ / "work/tunecut.log").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((tmp_ / "work/$$$TMP$$.BAT").c_str(), 0644), 0);
  ProgramResult r = line("echo Reading Track 005 >>tunecut.log");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "File creation error\r\n");
  r = line(track_command);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Batch file missing\r\n");
}

TEST_F(BatchshProgramTest, KeepsTheListingsOfSettledPathFoldersInTheUsersCache) {
  tmp_.write("work/$$$tmp$$.bat", track_script);
  stand_in_cdclip("exit 0");
  const fs::path cache = tmp_ / "xdg/batchsh";
  const std::map<std::string, std::optional<std::string>> env = {
      {"XDG_CACHE_HOME", (tmp_ / "xdg").string()}};
  for (int run = 1; run <= 2; ++run) {
    ProgramResult r = batchsh({"/C", track_command}, "", env);
    EXPECT_EQ(r.exit_code, 0) << "run " << run;
    EXPECT_EQ(r.out + r.err, "") << "run " << run;
    EXPECT_EQ(work("args.txt"), "TRACK005.wav\n/track=005\n/wav\n/speed=4\n") << "run " << run;
  }
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const std::string& name : tunecut::testing::names_in(cache)) {
    ASSERT_EQ(::stat((cache / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
  }
  // The system's folders stood still long ago and are kept; the test's bin folder, made
  // just now, is read anew on every run.
  const auto host = make_posix_shell_file_system();
  const auto kept = [&](const std::string& dir) {
    return tmp_.exists("xdg/batchsh/" + listing_file_name(*host->directory_stamp(dir)));
  };
  EXPECT_FALSE(kept((tmp_ / "bin").string()));
  const std::int64_t minute_ago_ns =
      (static_cast<std::int64_t>(::time(nullptr)) - 60) * 1'000'000'000;
  for (const char* dir : {"/usr/bin", "/bin"}) {
    const auto stamp = host->directory_stamp(dir);
    const bool settled =
        stamp && stamp->mtime_ns < minute_ago_ns && stamp->ctime_ns < minute_ago_ns;
    EXPECT_TRUE(!settled || kept(dir)) << dir << " changed more than a minute ago";
  }
}

TEST_F(BatchshProgramTest, RunsAsWellWithoutACacheFolder) {
  tmp_.write("work/$$$tmp$$.bat", track_script);
  stand_in_cdclip("exit 0");
  tmp_.write("file", "");
  const std::map<std::string, std::optional<std::string>> envs[] = {
      {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}},
      {{"XDG_CACHE_HOME", "relative"}, {"HOME", "relative"}},
      {{"XDG_CACHE_HOME", (tmp_ / "file").string()}},
  };
  for (const auto& env : envs) {
    fs::remove(tmp_ / "work/args.txt");
    ProgramResult r = batchsh({"/C", track_command}, "", env);
    EXPECT_EQ(r.exit_code, 0) << env.begin()->second.value_or("(unset)");
    EXPECT_EQ(r.out + r.err, "") << env.begin()->second.value_or("(unset)");
    EXPECT_EQ(work("args.txt"), "TRACK005.wav\n/track=005\n/wav\n/speed=4\n");
  }
  EXPECT_TRUE(fs::is_regular_file(tmp_ / "file"));
}

}  // namespace
}  // namespace tunecut::batchsh
