// The console of a real program on a real terminal (a pseudo-terminal with an emulator)
// and on a pipe: what the user sees, and what the terminal is left with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/vterm_screen.h"

namespace tunecut {
namespace {

using testing::CellPosition;
using testing::ScrollRegion;
using testing::TerminalProgram;
using testing::VtermScreen;

TerminalProgram probe(std::vector<std::string> steps) {
  TerminalProgram program;
  program.argv = {testing::program_path("console_probe").string()};
  program.argv.insert(program.argv.end(), steps.begin(), steps.end());
  return program;
}

// The terminal as the console must leave it: cursor shown, whole screen scrolling,
// automatic margins back (a long line written now wraps).
void expect_terminal_given_back(VtermScreen& screen) {
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, screen.rows()}));
  screen.feed("\033[20;1H\033[J" + std::string(screen.columns() + 2, '~'));
  EXPECT_EQ(screen.row(21), "~~") << "automatic margins are on again";
}

const std::string hundred(100, 'a');

TEST(ConsoleTerminal, LongLineWrapsOnceAndTheTerminalIsGivenBack) {
  VtermScreen screen(80, 25);
  screen.start(probe({"l:" + hundred, "l:next"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(1), std::string(80, 'a'));
  EXPECT_EQ(screen.row(2), std::string(20, 'a'));
  EXPECT_EQ(screen.row(3), "next");
  EXPECT_EQ(screen.cursor(), (CellPosition{4, 1}));
  expect_terminal_given_back(screen);
}

// A terminal with a scroll region, and one that scrolls the text area by deleting its top
// row and inserting a blank one at its bottom.
TEST(ConsoleTerminal, ThirtyLinesScrollTheTextAreaAndLeaveTheLastRow) {
  for (const char* term : {"xterm-256color", "ansi"}) {
    SCOPED_TRACE(term);
    VtermScreen screen(80, 25);
    screen.feed("\033[25;1Hbottom row\033[1;1H");
    std::vector<std::string> steps;
    for (int i = 1; i <= 30; ++i) steps.push_back("l:line" + std::to_string(100 + i).substr(1));
    TerminalProgram program = probe(steps);
    program.env["TERM"] = term;
    screen.start(program);
    ASSERT_EQ(screen.wait_for_exit(), 0);
    // Rows 1 to 24 scroll: line 30 sits on row 23, the cursor on the blank row 24.
    for (int r = 1; r <= 23; ++r)
      EXPECT_EQ(screen.row(r), "line" + std::to_string(100 + r + 7).substr(1)) << "row " << r;
    EXPECT_EQ(screen.row(24), "");
    EXPECT_EQ(screen.row(25), "bottom row");
    EXPECT_EQ(screen.cursor(), (CellPosition{24, 1}));
    expect_terminal_given_back(screen);
  }
}

TEST(ConsoleTerminal, StreamRouteOnAPipeBesideTheTerminal) {
  VtermScreen screen(80, 25);
  screen.feed("old text");
  TerminalProgram program = probe({"t:ab\\x00c", "l:" + hundred, "c", "l:next"});
  program.stdout_to_pipe = true;
  screen.start(program);
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.piped_stdout(), "abc\r\n" + hundred + "\r\nnext\r\n")
      << "one line of 100 bytes; the 100-byte item starts a new line after 'abc'";
  EXPECT_EQ(screen.text(), "") << "clear_screen blanks the user's terminal";
}

// dumb cannot place the cursor; vt52 can, but scrolls only its whole screen.
TEST(ConsoleTerminal, TerminalThatCannotKeepTheLastRowGetsTheStream) {
  for (const char* term : {"dumb", "vt52"}) {
    SCOPED_TRACE(term);
    VtermScreen screen(40, 10);
    TerminalProgram program = probe({"l:" + std::string(50, 'b'), "t:\\x01"});
    program.env["TERM"] = term;
    screen.start(program);
    ASSERT_EQ(screen.wait_for_exit(), 0);
    // The terminal's own line discipline turns LF into CR LF once more.
    EXPECT_EQ(screen.output(), std::string(50, 'b') + "\r\r\n\x01") << "no terminal control";
  }
}

TEST(ConsoleTerminal, StreamRouteWithoutATerminal) {
  testing::ProgramRun run;
  run.argv = probe({"t:x\\x09y", "l:" + hundred, "I:-12", "c"}).argv;
  testing::ProgramResult result = testing::run_program(run);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "x\ty\r\n" + hundred + "\r\n-12 \r\n");
}

TEST(ConsoleTerminal, ClearScreenBlanksEveryRowAndHomes) {
  VtermScreen screen(40, 10);
  screen.feed("one\r\ntwo\033[10;1Hlast row\033[3;1H");
  screen.start(probe({"c", "l:top"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.text(), "top");
  EXPECT_EQ(screen.cursor(), (CellPosition{2, 1}));
}

TEST(ConsoleTerminal, StartOnTheLastRowShowsOutputOnTheRowAbove) {
  VtermScreen screen(40, 10);
  screen.feed("\033[9;1H$ probe\033[10;1H");
  screen.start(probe({"t:first"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(8), "$ probe") << "the text area scrolled once";
  EXPECT_EQ(screen.row(9), "first");
  EXPECT_EQ(screen.row(10), "");
  EXPECT_EQ(screen.cursor(), (CellPosition{9, 6}));
}

TEST(ConsoleTerminal, NoCursorAnswerCountsAsTheLastRow) {
  VtermScreen screen(40, 10);
  screen.set_answer_queries(false);
  screen.feed("\033[3;1H");
  screen.start(probe({"t:first"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(9), "first");
}

TEST(ConsoleTerminal, CommandBetweenReleaseAndReclaim) {
  VtermScreen screen(40, 10);
  screen.start(probe({"l:before", "x:printf 'one\\ntwo\\nthree\\n'; sleep 1", "l:after"}));
  ASSERT_TRUE(screen.wait_for_text("three"));
  EXPECT_TRUE(screen.cursor_visible()) << "the command gets the cursor";
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 10})) << "and the whole terminal";
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.text(), "before\none\ntwo\nthree\nafter");
}

TEST(ConsoleTerminal, CommandOutputAtTheBottomThenTheConsoleGoesOnBelowIt) {
  VtermScreen screen(40, 6);
  screen.start(
      probe({"l:1", "l:2", "l:3", "l:4", "x:printf 'one\\ntwo\\nthree\\n'", "l:after", "l:end"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  // The command scrolled the whole screen and left the cursor on row 6, outside the text
  // area: "after" is written there and stays; its line end goes back to row 5, which
  // scrolls rows 1 to 5, and "end" follows in the text area.
  EXPECT_EQ(screen.text(), "one\ntwo\nthree\nend\n\nafter");
}

TEST(ConsoleTerminal, ControlBytesShowAsGlyphsAndRingNoBell) {
  VtermScreen screen(40, 10);
  screen.start(probe(
      {"t:\\x00\\x01\\x07\\x08\\x09\\x0a\\x0b\\x0c\\x1b\\x7f\\xb0\\xff\\xff|", "t:\\xff\\x07|"}));
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(1), " \u263A\u2022\u25D8\u25CB\u25D9\u2642\u2640\u2190\u2302\u2591\u00A0||");
  EXPECT_EQ(screen.bells(), 1) << "only the pair 255, 7 rings the bell";
}

}  // namespace
}  // namespace tunecut
