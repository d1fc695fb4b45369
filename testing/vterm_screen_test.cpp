// The terminal harness against small shell programs: cells, cursor, scroll region,
// the cursor-position answer, the stdout pipe and the exit code.
#include "testing/vterm_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tunecut::testing {
namespace {

TerminalProgram shell(const std::string& script) { return {.argv = {"/bin/sh", "-c", script}}; }

TEST(VtermScreen, RowsCursorAndExitCode) {
  VtermScreen screen(20, 5);
  // The doubled backslashes leave the escapes to the shell's printf, where \342\230\272 is the
  // UTF-8 form of U+263A.
  screen.start(shell("printf 'one\\n\\342\\230\\272two  \\n'; printf 'x'; exit 3"));
  EXPECT_EQ(screen.wait_for_exit(), 3);
  EXPECT_EQ(screen.row(1), "one");
  EXPECT_EQ(screen.row(2), "\u263Atwo") << "UTF-8 cells, trailing blanks dropped";
  EXPECT_EQ(screen.text(), "one\n\u263Atwo\nx");
  EXPECT_EQ(screen.cursor(), (CellPosition{3, 2}));
  // Rows count from 1, so row 0 lies off the screen and reads as empty.
  EXPECT_EQ(screen.row(0), "");
}

TEST(VtermScreen, ScrollRegionCursorVisibilityAndBell) {
  VtermScreen screen(20, 5);
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 5}));
  // The sleep holds the region at 2 to 4 long enough to be checked before the bare ESC [ r
  // restores the whole screen.
  screen.start(shell("printf '\\033[2;4r\\033[?25l\\a'; sleep 0.2; printf '\\033[r'"));
  // The region is set ahead of the cursor being hidden, so a hidden cursor means the region has
  // already been taken in.
  ASSERT_TRUE(screen.wait_until([](const VtermScreen& s) { return !s.cursor_visible(); }));
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{2, 4}));
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 5}));
}

TEST(VtermScreen, AnswersTheCursorQuery) {
  VtermScreen screen(30, 6);
  screen.feed("\033[4;7H");
  // The reply has no newline, so line mode would keep it from dd. It is six bytes, ESC [ 4 ; 7 R,
  // and od shows ESC as 033.
  screen.start(
      shell("stty -echo -icanon min 0 time 10; printf '\\033[6n';"
            " answer=$(dd bs=1 count=6 2>/dev/null | od -An -c | tr -d ' \\n');"
            " printf '\\r\\n%s' \"$answer\""));
  EXPECT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(5), "033[4;7R") << screen.text();
}

TEST(VtermScreen, TypedKeysAndPipedStdout) {
  VtermScreen screen(30, 6);
  screen.start({.argv = {"/bin/sh", "-c", "read line; echo \"got $line\"; echo err >&2"},
                .stdout_to_pipe = true});
  // The terminal turns the carriage return into the newline that read waits for.
  screen.type("hello\r");
  EXPECT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.piped_stdout(), "got hello\n");
  EXPECT_EQ(screen.row(1), "hello") << "the terminal echoes what is typed";
  EXPECT_EQ(screen.row(2), "err");
}

TEST(VtermScreen, ProgramSideForInProcessCode) {
  VtermScreen screen(30, 6);
  int fd = screen.open_program_side();
  ASSERT_TRUE(isatty(fd));
  ASSERT_EQ(::write(fd, "\033[3;5Hab", 8), 8);
  EXPECT_TRUE(screen.wait_for_text("ab"));
  // Column 5 leaves four blanks before the text.
  EXPECT_EQ(screen.row(3), "    ab");
  ::close(fd);
}

}  // namespace
}  // namespace tunecut::testing
