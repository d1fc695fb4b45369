// The whole tool as a real program on a pipe: what reaches standard output, which
// commands reach the interpreter (a recording COMSPEC), and what is left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "tunecut/expected_output_test.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::error_report;
using testing::help_output;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;
using testing::untrapped_illegal_function_call;

// The recorder brackets each argument, so this is one call with two arguments, /C and the delete
// command. The tests expect it last even from runs that wrote no script, because the finish
// sequence calls remove_track_script without asking whether there is one.
constexpr const char* cleanup = "[/C][if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT]";

// Records every call of the interpreter as one line "[arg1][arg2]...", and keeps a copy
// of the track script as it stood at the first track command.
constexpr const char* recorder_script =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.log\"\n"
    "echo >> \"$0.log\"\n"
    "[ -f '$$$TMP$$.BAT' ] && [ ! -f \"$0.script\" ] && cp '$$$TMP$$.BAT' \"$0.script\"\n"
    "exit 0\n";

// The recorder is started as the COMSPEC program, so it needs the execute bit.
const fs::perms executable = fs::perms::owner_all;

// Runs the tool in a work folder with the recorder as its interpreter. The recorder, its log and
// its script copy lie beside that folder, not in it, so a listing of the folder shows only what
// the tool left there.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(work());
    recorder_ = dir_.write("record.sh", recorder_script, executable);
  }

  fs::path work() const { return dir_ / "work"; }

  // The caller's entries go in after the defaults and replace them by key, so a test can swap the
  // recorder for a missing interpreter or give NO87 a value.
  ProgramResult tunecut(const std::vector<std::string>& args,
                        const std::map<std::string, std::optional<std::string>>& env = {}) {
    ProgramRun run = testing::built_program("tunecut", args, work());
    run.env = {{"COMSPEC", recorder_.string()}, {"NO87", std::nullopt}};
    for (auto& [k, v] : env) run.env[k] = v;
    return testing::run_program(run);
  }

  // The recorder appends to its log, so calls from successive runs in one test pile up. A test
  // that runs the tool again and compares the commands has to remove the log first.
  std::vector<std::string> commands() const {
    std::vector<std::string> lines;
    std::istringstream in(testing::read_file(recorder_.string() + ".log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The recorder copies the script only while no copy exists, so within one test this stays the
  // script of the first run that had one.
  std::string script_seen() const { return testing::read_file(recorder_.string() + ".script"); }

  TempDir dir_;
  fs::path recorder_;
};

// An argument made only of blanks counts as an empty tail: it gives the help, not the bad command
// line message.
TEST_F(Tool, EmptyTailShowsHelpAndRunsOnlyTheCleanup) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"   "}}) {
    fs::remove(recorder_.string() + ".log");
    ProgramResult r = tunecut(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, help_output);
    EXPECT_EQ(commands(), std::vector<std::string>{cleanup});
    EXPECT_TRUE(testing::names_in(work()).empty());
  }
}

TEST_F(Tool, TrackCommandsReachTheInterpreterInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> tracks;  // the track text of each command
    // The speed as the command shows it, after flooring and formatting: 4.9 typed gives 4, and 1E7
    // gives 1E+07.
    std::string speed;
  };
  // In 3--1 the first dash splits the item into 3 and -1, so the range counts down 3, 2, 1, 0, -1,
  // and the last entry shows as 001. A whole number keeps three digits, so 1234 becomes 234. A
  // lone 2.5 takes the short form, which never floors.
  const std::vector<Case> cases = {
      {{"4", "1,3,6-9,12,15-13"},
       {"001", "003", "006", "007", "008", "009", "012", "015", "014", "013"},
       "4"},
      {{"4 1,3"}, {"001", "003"}, "4"},  // one argument or two: the same tail
      {{"4", "3--1"}, {"003", "002", "001", "000", "001"}, "4"},
      {{"4", "9-7"}, {"009", "008", "007"}, "4"},
      {{"4", "3,3"}, {"003", "003"}, "4"},
      {{"4.9", "2"}, {"002"}, "4"},
      {{"4", "1234"}, {"234"}, "4"},
      {{"4", "2.5"}, {"2.5"}, "4"},
      {{"4", ".5"}, {"0.5"}, "4"},
      {{"1E7", "1"}, {"001"}, "1E+07"},
  };
  for (const Case& c : cases) {
    fs::remove(recorder_.string() + ".log");
    ProgramResult r = tunecut(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "") << "args=" << c.args[0];
    std::vector<std::string> expected;
    // The track text appears twice, in the file name and as an argument of its own. The script
    // receives them as %1 and %2, and the speed as %3.
    for (const std::string& t : c.tracks)
      expected.push_back("[/C][$$$TMP$$.bat TRACK" + t + ".wav " + t + " " + c.speed + "]");
    // One cleanup follows the whole list, not one per track.
    expected.push_back(cleanup);
    EXPECT_EQ(commands(), expected) << "args=" << c.args[0] << " " << c.args.back();
  }
}

TEST_F(Tool, TheScriptOnDiskIsTheEightLines) {
  ProgramResult r = tunecut({"4", "5"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string expected =
      "@echo off\r\n"
      "Echo Reading Track %2 >>tunecut.log\r\n"
      "cdclip.exe %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9\r\n"
      "if errorlevel 1 goto error\r\n"
      " goto end\r\n"
      ":error\r\n"
      "echo Error on command CDCLIP %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9 >>tunecut.log\r\n"
      ":end\r\n";
  // Checks the literal itself before it is compared: eight lines, each ending in CR LF, so 16 of
  // the 249 bytes are line ends.
  EXPECT_EQ(expected.size(), 249u);
  EXPECT_EQ(script_seen(), expected);
}

// Each of these tails stops before write_track_script, either by a parse result or by an error
// raised while parsing. The exit code is 0 all the same.
TEST_F(Tool, MessagePathsRunNoTrackAndWriteNoScript) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // A tail without a blank is a bad command line, and it is shown in capitals. For 1,-3 the entry
  // 1 is already in the table, yet no track runs, because the whole list is parsed before the
  // first command. 1-300 fails on entry 256. 1E39 is too large for a single and raises error 6.
  const std::vector<Case> cases = {
      {{"4"},
       "Your Commandline which reads:\r\n4\r\nhas errors. Please correct them and try "
       "again.\r\n\r\n"},
      {{"abc"},
       "Your Commandline which reads:\r\nABC\r\nhas errors. Please correct them and try "
       "again.\r\n\r\n"},
      {{"0", "1"}, "Illegal Speed Parameter\r\n"},
      {{"4", "-1"}, "Error in Tracklist\r\n"},
      {{"4", "1,-3"}, "Error in Tracklist\r\n"},
      {{"4", "1-300"}, "Error in Tracklist\r\n"},
      {{"4", "1E39"}, error_report(6)},
      {{"1E39", "1"}, error_report(6)},
  };
  for (const Case& c : cases) {
    fs::remove(recorder_.string() + ".log");
    ProgramResult r = tunecut(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out) << "args=" << c.args.back();
    EXPECT_EQ(commands(), std::vector<std::string>{cleanup}) << "args=" << c.args.back();
    EXPECT_TRUE(testing::names_in(work()).empty()) << "args=" << c.args.back();
  }
}

// The first command that fails raises error 5, and report_error prints its report. Its finish
// sequence then needs the interpreter again for the cleanup, and that second failure, coming while
// the first is being handled, gives the untrapped report.
TEST_F(Tool, MissingInterpreterGivesTheErrorReportThenTheUntrappedReport) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"4", "1"}, {}}) {
    ProgramResult r = tunecut(args, {{"COMSPEC", (dir_ / "no-such-interpreter").string()}});
    EXPECT_EQ(r.exit_code, 0);
    // With no arguments the help is already out before the cleanup, the first command of that run,
    // fails.
    const std::string before = args.empty() ? std::string(help_output) : "";
    // This has to be an ASSERT: the substr below starts at this length and would throw if the
    // output were shorter.
    ASSERT_EQ(r.out.substr(0, before.size() + error_report(5).size()), before + error_report(5));
    EXPECT_TRUE(std::regex_match(r.out.substr(before.size() + error_report(5).size()),
                                 untrapped_illegal_function_call()))
        << r.out;
  }
}

// Two tracks give four notices: one at the start, one after each track command and one after the
// cleanup. The leading blanks of the value are not shown, and a value that is empty or all blanks
// gives no notice.
TEST_F(Tool, NoCoprocessorNoticeAtStartAndAfterEveryCommand) {
  ProgramResult r = tunecut({"4", "1,2"}, {{"NO87", "  no coprocessor"}});
  EXPECT_EQ(r.out, std::string("no coprocessor\r\n") + "no coprocessor\r\n" + "no coprocessor\r\n" +
                       "no coprocessor\r\n");
  for (const char* quiet : {"", "   "}) {
    r = tunecut({}, {{"NO87", quiet}});
    EXPECT_EQ(r.out, help_output) << "NO87=[" << quiet << "]";
  }
}

// Writing the script fails with error 75 before the first track command, so the cleanup is the
// only call recorded. The second half uses a lower-case name, which must count as the same file.
TEST_F(Tool, ScriptNameTakenByADirectoryOrAReadOnlyFileGivesAccessError) {
  fs::create_directory(work() / "$$$TMP$$.BAT");
  ProgramResult r = tunecut({"4", "1"});
  EXPECT_EQ(r.out, error_report(75));
  EXPECT_EQ(commands(), std::vector<std::string>{cleanup});
  fs::remove(work() / "$$$TMP$$.BAT");
  fs::remove(recorder_.string() + ".log");

  { std::ofstream(work() / "$$$tmp$$.bat") << "old"; }
  fs::permissions(work() / "$$$tmp$$.bat", fs::perms::owner_read);
  r = tunecut({"4", "1"});
  EXPECT_EQ(r.out, error_report(75));
  EXPECT_EQ(commands(), std::vector<std::string>{cleanup});
  // The recorder only logs the delete command and does not carry it out, so the old content shows
  // that the tool itself neither overwrote nor removed the file.
  EXPECT_EQ(testing::read_file(work() / "$$$tmp$$.bat"), "old");
}

}  // namespace
}  // namespace tunecut
