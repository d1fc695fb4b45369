// The interpreter's course through lines and batch files, on in-memory files and programs.
#include "batchsh/interpreter.h"

#include <gtest/gtest.h>

#include "testing/batchsh/memory_system.h"

namespace tunecut::batchsh {
namespace {

const std::string track_script =
    "@echo off\r\n"
    "Echo Reading Track %2 >>tunecut.log\r\n"
    "cdclip.exe %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9\r\n"
    "if errorlevel 1 goto error\r\n"
    " goto end\r\n"
    ":error\r\n"
    "echo Error on command CDCLIP %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9 >>tunecut.log\r\n"
    ":end\r\n";

class InterpreterTest : public ::testing::Test {
 protected:
  Interpreter& shell() {
    if (!shell_) shell_.emplace(InterpreterSetup{files, programs, out, err, "/bin:/usr/bin"});
    return *shell_;
  }
  void run(std::string_view line) { shell().run_typed_line(line); }
  // The path must be spelled exactly as stored, case included; a missing file throws from at() and
  // fails the test instead of reading as empty.
  std::string file(const std::string& path) { return files.files.at(path).bytes; }

  MemoryFileSystem files;
  ScriptedProgramRunner programs;
  StringOutput out;
  StringOutput err;

 private:
  // Declared after the files, programs and outputs because the interpreter keeps references to
  // them: members are destroyed in reverse order, so it goes first.
  std::optional<Interpreter> shell_;
};

// With three arguments %4 to %9 are empty, and they leave neither empty words in argv nor blanks
// at the end of the logged line.
TEST_F(InterpreterTest, TrackScriptLogsOneLineOnSuccessAndTwoOnFailure) {
  files.add("$$$tmp$$.bat", track_script);
  files.add_program("/usr/bin/cdclip");
  run("$$$TMP$$.bat TRACK005.wav 005 4");
  programs.set_status("/usr/bin/cdclip", 3);
  run("$$$TMP$$.bat TRACK006.wav 006 4");

  EXPECT_EQ(file("tunecut.log"),
            "Reading Track 005\r\n"
            "Reading Track 006\r\n"
            "Error on command CDCLIP TRACK006.wav /track=006 /wav /speed=4\r\n");
  ASSERT_EQ(programs.calls.size(), 2u);
  // The program is found as /usr/bin/cdclip only once ".exe" is dropped, yet argv[0] stays the
  // word that the script wrote.
  EXPECT_EQ(programs.calls[0].argv, (std::vector<std::string>{"cdclip.exe", "TRACK005.wav",
                                                              "/track=005", "/wav", "/speed=4"}));
  EXPECT_EQ(programs.calls[0].finish, Finish::wait);
  // A successful echo does not touch the status, so the 3 outlasts the logging at the error label.
  EXPECT_EQ(shell().status(), 3);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "");
}

TEST_F(InterpreterTest, MissingExtractorCountsAsFailedTrack) {
  // "Bad command or file name" leaves a status of 1 or more, so the script logs the failed
  // command instead of passing the track over as copied.
  files.add("$$$tmp$$.bat", track_script);
  run("$$$TMP$$.bat TRACK005.wav 005 4");
  EXPECT_EQ(err.text, "Bad command or file name\r\n");
  EXPECT_EQ(
      file("tunecut.log"),
      "Reading Track 005\r\nError on command CDCLIP TRACK005.wav /track=005 /wav /speed=4\r\n");
  EXPECT_EQ(shell().status(), status_not_found);
}

// Whether a line is shown is decided before it is carried out, so "echo off" itself still appears
// and "echo gone" does not.
TEST_F(InterpreterTest, EchoOnShowsLinesExceptQuietOnesAndLabels) {
  files.add("t.bat", "echo hello %1\n@echo quiet\n:label\nrem note\n\necho off\necho gone\n");
  run("t.bat world");
  EXPECT_EQ(out.text,
            "echo hello world\r\nhello world\r\n"
            "quiet\r\n"
            "rem note\r\n"
            "echo off\r\n"
            "gone\r\n");
  EXPECT_FALSE(shell().echo_on());
  run("echo");
  EXPECT_EQ(out.text.substr(out.text.size() - 13), "ECHO is off\r\n");
}

// The program leaves 2 and errorlevel means "at least": 2 >= 3 fails, 2 >= 2 holds. The echoes in
// between keep the 2 for the later conditions. Labels match without regard to case and with or
// without the colon.
TEST_F(InterpreterTest, ConditionsAndGoto) {
  files.add_program("/bin/fail");
  files.add("Here.TXT");
  programs.set_status("/bin/fail", 2);
  files.add("t.bat",
            "fail\n"
            "if errorlevel 3 echo e3\n"
            "if errorlevel 2 echo e2\n"
            "if not errorlevel 3 echo not-e3\n"
            "if exist here.txt echo exists\n"
            "if not exist gone.txt echo absent\n"
            "if %1==yes goto YES\n"
            "echo no\n"
            "goto :END\n"
            ":yes\n"
            "echo yes\n"
            ":end\n");
  run("@echo off");
  run("t.bat yes");
  EXPECT_EQ(out.text, "e2\r\nnot-e3\r\nexists\r\nabsent\r\nyes\r\n");
  out.text.clear();
  run("t.bat Yes");  // == compares byte by byte
  EXPECT_EQ(out.text, "e2\r\nnot-e3\r\nexists\r\nabsent\r\nno\r\n");
}

TEST_F(InterpreterTest, MissingLabelEndsTheBatchFile) {
  files.add("t.bat", "@echo off\necho before\ngoto nowhere\necho after\n");
  run("t.bat");
  EXPECT_EQ(out.text, "before\r\n");
  EXPECT_EQ(err.text, "Label not found\r\n");
  EXPECT_NE(shell().status(), 0);
}

// A line that can't be parsed arrives as a command of kind error, which reports its text and sets
// the status but does not end the batch.
TEST_F(InterpreterTest, ErrorsAreOneLineAndTheBatchGoesOn) {
  files.add("t.bat", "@echo off\nif errorlevel\necho a | more\nnosuchprogram\ndel\necho end\n");
  run("t.bat");
  EXPECT_EQ(err.text,
            "Syntax error\r\n"
            "Pipes are not supported\r\n"
            "Bad command or file name\r\n"
            "Required parameter missing\r\n");
  EXPECT_EQ(out.text, "end\r\n");
}

// The second file's lines and arguments overwrite the running batch, so the loop goes on at its
// first line and "echo never" is gone. %0 is the word as written, not the path found.
TEST_F(InterpreterTest, BatchFileNamedInBatchFileTakesItsPlace) {
  files.add("first.bat", "@echo off\necho one %1\nsecond.bat x\necho never\n");
  files.add("/bin/second.bat", "echo two %1 %0\n");
  run("first.bat a");
  EXPECT_EQ(out.text, "one a\r\ntwo x second.bat\r\n");
}

TEST_F(InterpreterTest, DelRemovesEveryCaseVariantAndIsQuietUnderIfExist) {
  files.add("$$$TMP$$.BAT");
  files.add("$$$tmp$$.bat");
  files.add("other.bat");
  run("if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT");
  EXPECT_EQ(files.files.count("$$$TMP$$.BAT") + files.files.count("$$$tmp$$.bat"), 0u);
  EXPECT_EQ(files.files.count("other.bat"), 1u);
  // Nothing matches any more, so the condition stops the line before del could report a missing
  // file.
  run("if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT");
  EXPECT_EQ(err.text, "");
  EXPECT_EQ(shell().status(), 0);
  run("del $$$TMP$$.BAT");
  EXPECT_EQ(err.text, "File not found\r\n");
  files.read_only = true;
  run("del other.bat");
  EXPECT_EQ(err.text, "File not found\r\nAccess denied\r\n");
}

TEST_F(InterpreterTest, RedirectionCreatesAppendsAndMatchesExistingNameWithoutCase) {
  files.add("LOG.TXT", "old\r\n");
  run("echo one >>log.txt");
  run("echo two>new.txt");
  run("echo three >new.txt");
  files.add_program("/bin/prog");
  run("prog a b >>Log.Txt");
  // The program's line ends in a bare newline: its output goes to the file as it is, and only the
  // interpreter's own lines get "\r\n".
  EXPECT_EQ(file("LOG.TXT"), "old\r\none\r\n/bin/prog a b\n");
  EXPECT_EQ(file("new.txt"), "three\r\n");
  EXPECT_EQ(files.files.count("log.txt"), 0u);
}

// The output is opened only by the commands that write to it, after the conditions hold; a goto
// typed outside a batch file returns without opening anything.
TEST_F(InterpreterTest, RedirectionOnlyWhenTheCommandRuns) {
  run("if exist nothing.txt echo x >made.txt");
  run("goto x >made.txt");
  EXPECT_TRUE(files.opened.empty());
  files.read_only = true;
  run("echo x >made.txt");
  EXPECT_EQ(err.text, "File creation error\r\n");
  EXPECT_EQ(shell().status(), status_failed);
}

// 130 is 128 + 2, the interrupt signal, and satisfies "errorlevel 1". The stop flag outlives the
// batch and is cleared when the next typed line starts.
TEST_F(InterpreterTest, ProgramStoppedByUserCountsAsFailedAndTheBatchGoesOn) {
  files.add_program("/bin/cdclip");
  files.add("t.bat", "@echo off\ncdclip\nif errorlevel 1 echo failed\n");
  ProgramOutcome stopped;
  stopped.started = true;
  stopped.status = 130;
  stopped.stopped_by_user = true;
  programs.outcomes["/bin/cdclip"] = stopped;
  run("t.bat");
  EXPECT_EQ(out.text, "failed\r\n");
  EXPECT_TRUE(shell().stopped_by_user());
  EXPECT_EQ(shell().status(), 130);
  run("echo next");
  EXPECT_FALSE(shell().stopped_by_user());
}

TEST_F(InterpreterTest, ExitEndsEverythingWithItsStatus) {
  files.add("t.bat", "@echo off\nexit 7\necho after\n");
  run("t.bat");
  EXPECT_TRUE(shell().exit_requested());
  EXPECT_EQ(shell().status(), 7);
  EXPECT_EQ(out.text, "");
}

// Inside a batch file the interpreter has to wait even on the last line, since a program taking
// its place would cut off whatever lines follow.
TEST_F(InterpreterTest, LastLineLetsOnlyADirectProgramTakeOver) {
  files.add_program("/bin/prog");
  files.add("t.bat", "prog inside\n");
  shell().run_last_line("prog direct");
  shell().run_last_line("t.bat");
  ASSERT_EQ(programs.calls.size(), 2u);
  EXPECT_EQ(programs.calls[0].finish, Finish::last_command);
  EXPECT_EQ(programs.calls[1].finish, Finish::wait);
}

TEST_F(InterpreterTest, StartFailureIsReported) {
  files.add_program("/bin/broken");
  ProgramOutcome failed;
  failed.start_error = ENOEXEC;
  programs.outcomes["/bin/broken"] = failed;
  run("broken");
  EXPECT_EQ(err.text, "broken: Exec format error\r\n");
  EXPECT_EQ(shell().status(), status_cannot_run);
}

}  // namespace
}  // namespace tunecut::batchsh
