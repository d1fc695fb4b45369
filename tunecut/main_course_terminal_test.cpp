// The whole tool on a real terminal (a pseudo-terminal read back through libvterm): the
// cleared screen, the error reports, the key prompt, Ctrl-C during a track, and the
// terminal left as it was found.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/vterm_screen.h"
#include "tunecut/expected_output_test.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::ScrollRegion;
using testing::TempDir;
using testing::TerminalProgram;
using testing::VtermScreen;

class ToolOnTerminal : public ::testing::Test {
 protected:
  TerminalProgram tunecut(std::vector<std::string> args, std::string comspec) {
    TerminalProgram p;
    p.argv = {testing::program_path("tunecut").string()};
    p.argv.insert(p.argv.end(), args.begin(), args.end());
    p.cwd = dir_.path();
    p.env = {{"COMSPEC", comspec}, {"NO87", std::nullopt}};
    return p;
  }
  fs::path script(const std::string& name, const std::string& body) {
    return dir_.write(name, "#!/bin/sh\n" + body, fs::perms::owner_all);
  }

  TempDir dir_;
};

TEST_F(ToolOnTerminal, HelpOnAClearedScreenAndTheTerminalLeftAsFound) {
  VtermScreen screen(80, 25);
  screen.feed("old text\r\n$ tunecut");  // what the user's terminal showed before
  screen.start(tunecut({}, script("true.sh", "exit 0\n")));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  // The lines the tool writes on a pipe, one row each from the top.
  std::string_view help = testing::help_output;
  int row = 1;
  for (std::size_t end; (end = help.find("\r\n")) != std::string_view::npos; ++row) {
    EXPECT_EQ(screen.row(row), help.substr(0, end)) << "row " << row;
    help.remove_prefix(end + 2);
  }
  EXPECT_EQ(row, 14);
  for (int r = 14; r <= 25; ++r) EXPECT_EQ(screen.row(r), "") << "row " << r;
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 25}));
  EXPECT_EQ(screen.cursor(), (testing::CellPosition{14, 1}));
}

TEST_F(ToolOnTerminal, UntrappedErrorWaitsForOneKey) {
  VtermScreen screen(80, 25);
  screen.start(tunecut({"4", "1"}, (dir_ / "no-such-interpreter").string()));
  ASSERT_TRUE(screen.wait_for_text("Hit any key to return to system"));
  EXPECT_EQ(screen.row(1),
            "Something went wrong. Please check your Commandline. If you can't find");
  EXPECT_EQ(screen.row(2), " anything wrong, notify the author. ERR= 5  ERL= 0");
  EXPECT_EQ(screen.row(3), "");
  EXPECT_EQ(screen.row(4), "");
  // The report line is 84 characters: the terminal wraps it onto a second row.
  EXPECT_TRUE(
      std::regex_match(screen.row(5) + screen.row(6),
                       std::regex("Illegal function call in line No line number in module TNCUT    "
                                  "at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << screen.row(5) << screen.row(6);
  EXPECT_EQ(screen.row(7), "");
  EXPECT_EQ(screen.row(8), "Hit any key to return to system");
  // It waits for a key: the terminal hands over each byte as it comes, not whole lines.
  ASSERT_TRUE(screen.wait_until([&](const VtermScreen&) { return screen.reads_single_keys(); }));
  screen.type("x");
  EXPECT_EQ(screen.wait_for_exit(), 0);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 25}));
  EXPECT_EQ(screen.row(9), "");
  EXPECT_EQ(screen.cursor(), (testing::CellPosition{9, 1}));
}

TEST_F(ToolOnTerminal, NoKeyPromptWhenStandardOutputIsNotTheTerminal) {
  VtermScreen screen(80, 25);
  TerminalProgram p = tunecut({"4", "1"}, (dir_ / "no-such-interpreter").string());
  p.stdout_to_pipe = true;
  screen.start(p);
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.piped_stdout().find("Hit any key"), std::string::npos);
  EXPECT_NE(screen.piped_stdout().find("Illegal function call in line"), std::string::npos);
}

TEST_F(ToolOnTerminal, CtrlCStopsTheTrackAndTheToolGoesOn) {
  // The first track hangs until Ctrl-C; every call is recorded.
  const fs::path log = dir_ / "calls.log";
  const fs::path comspec =
      script("slow.sh", "echo \"$2\" >> '" + log.string() +
                            "'\n"
                            "case \"$2\" in *TRACK001*) echo started; sleep 30;; esac\n");
  VtermScreen screen(80, 25);
  screen.start(tunecut({"4", "1,2"}, comspec.string()));
  ASSERT_TRUE(screen.wait_for_text("started"));
  screen.settle(std::chrono::milliseconds(300));  // the script has started its sleep
  const auto before = std::chrono::steady_clock::now();
  screen.type("\x03");
  ASSERT_EQ(screen.wait_for_exit(), 0) << screen.text();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
  EXPECT_EQ(testing::read_file(log),
            "$$$TMP$$.bat TRACK001.wav 001 4\n"
            "$$$TMP$$.bat TRACK002.wav 002 4\n"
            "if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT\n");
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 25}));
}

TEST_F(ToolOnTerminal, ARunInTheBackgroundGoesToItsEndAndWritesPlainLines) {
  // Started as "tunecut 4 1,2 &" from a job-control shell: the terminal's foreground is
  // another process group. A mode change or a cursor query would stop the run (SIGTTOU);
  // the run writes lines, as on a redirected output, and leaves the screen alone.
  const fs::path log = dir_ / "calls.log";
  struct Case {
    const char* what;
    std::string comspec;
    std::string calls;  // the commands that ran
    std::string row2;   // the terminal's second row afterwards
  };
  const std::vector<Case> cases = {
      {"a run of two tracks",
       script("record.sh", "echo \"$2\" >> '" + log.string() + "'\n").string(),
       "$$$TMP$$.bat TRACK001.wav 001 4\n$$$TMP$$.bat TRACK002.wav 002 4\n"
       "if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT\n",
       ""},
      {"an interpreter that cannot start", (dir_ / "no-such-interpreter").string(), "",
       " anything wrong, notify the author. ERR= 5  ERL= 0"},
  };
  for (const Case& c : cases) {
    fs::remove(log);
    VtermScreen screen(80, 25);
    TerminalProgram p = tunecut({"4", "1,2"}, c.comspec);
    p.in_background = true;
    screen.start(p);
    ASSERT_EQ(screen.wait_for_exit(), 0) << c.what << ": " << screen.text();
    EXPECT_EQ(testing::read_file(log), c.calls) << c.what;
    const std::string out = screen.output();
    EXPECT_EQ(screen.row(2), c.row2) << c.what;
    EXPECT_EQ(out.find('\033'), std::string::npos) << c.what << ": no terminal control";
    EXPECT_EQ(out.find("Hit any key"), std::string::npos) << c.what << ": no key is waited for";
  }
}

TEST_F(ToolOnTerminal, KeysTypedDuringATrackReachTheShellAfterwards) {
  // The track waits until the test has typed a line; the shell that started the tool
  // reads it afterwards.
  const fs::path go = dir_ / "go";
  const fs::path comspec = script(
      "waits.sh", "echo started\nwhile [ ! -e '" + go.string() + "' ]; do sleep 0.02; done\n");
  TerminalProgram p = tunecut({"4", "1"}, comspec.string());
  p.argv.insert(p.argv.begin(), {"/bin/sh", "-c", "\"$@\"; read line; echo \"got:$line\"", "sh"});
  VtermScreen screen(80, 25);
  screen.start(p);
  ASSERT_TRUE(screen.wait_for_text("started"));
  screen.type("typed ahead\r");
  ASSERT_TRUE(screen.wait_for_text("typed ahead"));  // its echo: the terminal has the line
  dir_.write("go", "");
  EXPECT_TRUE(screen.wait_for_text("got:typed ahead")) << screen.text();
  EXPECT_EQ(screen.wait_for_exit(), 0);
}

TEST_F(ToolOnTerminal, ATerminalThatDoesNotAnswerTheCursorQueryIsAskedOnce) {
  VtermScreen screen(80, 25);
  screen.set_answer_queries(false);
  screen.start(tunecut({"4", "1-20"}, script("true.sh", "exit 0\n").string()));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  const std::string out = screen.output();
  std::size_t queries = 0;
  for (std::size_t at = out.find("\033[6n"); at != std::string::npos;
       at = out.find("\033[6n", at + 1))
    ++queries;
  EXPECT_EQ(queries, 1u) << "20 tracks and the cleanup ran";
}

}  // namespace
}  // namespace tunecut
