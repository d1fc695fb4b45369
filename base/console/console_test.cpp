// The console in-process: the standard-output route through a real pipe, byte for byte,
// and the screen route on a fake terminal that shows what a terminal would.
#include "base/console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "base/commands/command_handover.h"
#include "base/console/console_setup.h"
#include "base/console/print.h"
#include "testing/fake_terminal.h"

namespace tunecut {
namespace {

using testing::FakeTerminal;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_command_handover(); }
  void TearDown() override {
    reset_console();
    clear_command_handover();
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }

  // The standard-output route writing into a pipe; user_terminal: the screen beside it.
  void start_on_pipe(std::unique_ptr<Terminal> user_terminal = nullptr) {
    ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK), 0);
    ConsoleSetup setup;
    setup.output_fd = pipe_[1];
    setup.user_terminal = std::move(user_terminal);
    start_console_with(std::move(setup));
  }
  // Everything in the pipe now, without waiting: the console keeps no buffer.
  std::string piped() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }

  FakeTerminal* start_on_screen(int columns, int rows, std::optional<CursorPosition> start) {
    auto terminal = std::make_unique<FakeTerminal>(columns, rows);
    FakeTerminal* fake = terminal.get();
    for (int r = 1; r <= rows; ++r) fake->row(r).replace(0, 2, "r" + std::to_string(r));
    if (start) fake->reports.push_back(start);
    ConsoleSetup setup;
    setup.screen = std::move(terminal);
    start_console_with(std::move(setup));
    return fake;
  }

  int pipe_[2] = {-1, -1};
};

std::string trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

TEST_F(ConsoleTest, StreamRouteErrorReportLine) {
  start_on_pipe();
  print_text(" anything wrong, notify the author. ERR=");
  print_integer(5, IntegerWidth::bits16, false);
  print_text(" ERL=");
  print_integer(0, IntegerWidth::bits32, true);
  print_line("");
  EXPECT_EQ(piped(), " anything wrong, notify the author. ERR= 5  ERL= 0 \r\n\r\n");
}

TEST_F(ConsoleTest, StreamRouteEveryItemIsOutBeforeTheCallReturns) {
  start_on_pipe();
  print_text("abc");
  EXPECT_EQ(piped(), "abc");
  print_text(std::string(72, '-'));  // the cursor is now in column 76
  EXPECT_EQ(piped(), std::string(72, '-'));
  print_text("0123456789");  // 10 bytes do not fit in 80-75
  EXPECT_EQ(piped(), "\r\n0123456789");
  print_line(std::string(100, 'x'));
  EXPECT_EQ(piped(), "\r\n" + std::string(100, 'x') + "\r\n") << "a long item is one line";
}

TEST_F(ConsoleTest, StreamRouteTakesTheUserScreenWidthAndClearsOnlyThatScreen) {
  auto user = std::make_unique<FakeTerminal>(40, 25);
  FakeTerminal* screen = user.get();
  screen->row(3) = std::string(40, '#');
  start_on_pipe(std::move(user));
  print_text(std::string(35, 'a'));
  print_text("123456");  // 6 > 40-35
  clear_screen();
  EXPECT_EQ(piped(), std::string(35, 'a') + "\r\n123456") << "clear_screen writes nothing";
  EXPECT_EQ(screen->row(3), std::string(40, ' '));
  print_text("b");
  EXPECT_EQ(piped(), "b") << "the column count is not changed by clear_screen";
}

TEST_F(ConsoleTest, StreamRouteGoesOnAfterTheReaderIsGone) {
  auto user = std::make_unique<FakeTerminal>(40, 25);
  FakeTerminal* screen = user.get();
  screen->row(3) = std::string(40, '#');
  start_on_pipe(std::move(user));
  ::close(pipe_[0]);
  pipe_[0] = -1;
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);  // the default action would end the test binary
  print_line("nobody reads this");
  print_text(std::string(35, 'a'));  // lost, and counted: the column count is now 36
  sigaction(SIGPIPE, &old, nullptr);
  // The console still serves the user's screen...
  clear_screen();
  EXPECT_EQ(screen->row(3), std::string(40, ' '));
  EXPECT_EQ(screen->flushes(), 1);
  // ...and a reader that comes to the same descriptor gets the next items, placed as if
  // none had been lost.
  int fresh[2];
  ASSERT_EQ(::pipe2(fresh, O_NONBLOCK), 0);
  ASSERT_GE(::dup2(fresh[1], pipe_[1]), 0);
  ::close(fresh[1]);
  pipe_[0] = fresh[0];
  print_text("123456");  // 6 > 40-35
  print_line("b");
  EXPECT_EQ(piped(), "\r\n123456b\r\n");
}

TEST_F(ConsoleTest, ScreenStartOnTheLastRowBeginsOnAFreshRow) {
  for (std::optional<CursorPosition> start :
       {std::optional<CursorPosition>{{6, 1}}, std::optional<CursorPosition>{}}) {
    FakeTerminal* t = start_on_screen(20, 6, start);
    EXPECT_EQ(t->flushes(), 0) << "nothing is written before the first use";
    print_line("hello");
    EXPECT_EQ(trimmed(t->row(1)), "r3");
    EXPECT_EQ(trimmed(t->row(3)), "r5");
    EXPECT_EQ(trimmed(t->row(4)), "hello");
    EXPECT_EQ(trimmed(t->row(5)), "");
    EXPECT_EQ(trimmed(t->row(6)), "r6") << "row R is never scrolled";
    EXPECT_EQ(t->cursor(), (CursorPosition{5, 1}));
    EXPECT_EQ(t->region_top(), 1);
    EXPECT_EQ(t->region_bottom(), 5);
    EXPECT_FALSE(t->cursor_visible());
    EXPECT_FALSE(t->auto_wrap());
    reset_console();
  }
}

TEST_F(ConsoleTest, ScreenWrapScrollAndClear) {
  FakeTerminal* t = start_on_screen(10, 4, CursorPosition{1, 1});
  print_line("abcdefghijklmno");
  EXPECT_EQ(t->row(1), "abcdefghij");
  EXPECT_EQ(trimmed(t->row(2)), "klmno");
  print_line("0123456789");  // exactly W bytes and a line end: one row, on R-1 it scrolls
  EXPECT_EQ(t->row(1), "klmno     ");
  EXPECT_EQ(t->row(2), "0123456789");
  print_line("xy");
  EXPECT_EQ(t->row(1), "0123456789");
  EXPECT_EQ(trimmed(t->row(2)), "xy");
  EXPECT_EQ(trimmed(t->row(3)), "");
  EXPECT_EQ(trimmed(t->row(4)), "r4");
  EXPECT_EQ(t->cursor(), (CursorPosition{3, 1}));

  print_text(
      "\x07\x0d\x0a"
      "z");  // 13 ends the line; 7 and 10 are glyphs
  EXPECT_EQ(t->bells(), 0);
  EXPECT_EQ(t->row(2).substr(0, 2), "\x07 ");
  EXPECT_EQ(t->row(3).substr(0, 3), "\x0az ");
  clear_screen();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t->row(r), std::string(10, ' ')) << "row " << r;
  EXPECT_EQ(t->cursor(), (CursorPosition{1, 1}));
}

TEST_F(ConsoleTest, ScreenHandOverAndEnd) {
  FakeTerminal* t = start_on_screen(20, 6, CursorPosition{2, 1});
  print_text("run");
  hand_over_machine();  // release_screen, registered at start-up
  EXPECT_EQ(t->region_bottom(), 6);
  EXPECT_TRUE(t->cursor_visible());
  EXPECT_TRUE(t->auto_wrap());
  EXPECT_EQ(t->cursor(), (CursorPosition{2, 4}));

  // The command writes three lines; the terminal reports where it left the cursor.
  for (int r = 3; r <= 5; ++r) t->row(r).replace(0, 4, "cmd" + std::to_string(r));
  t->reports.push_back(CursorPosition{6, 1});
  take_machine_back();
  EXPECT_EQ(t->region_bottom(), 5);
  EXPECT_FALSE(t->cursor_visible());
  print_line("next");  // on row R: written there, the line end scrolls from row R-1
  EXPECT_EQ(trimmed(t->row(6)), "next");
  EXPECT_EQ(trimmed(t->row(4)), "cmd5");
  EXPECT_EQ(t->cursor(), (CursorPosition{5, 1}));

  end_console();
  EXPECT_EQ(t->region_top(), 1);
  EXPECT_EQ(t->region_bottom(), 6);
  EXPECT_TRUE(t->cursor_visible());
  EXPECT_TRUE(t->auto_wrap());
  EXPECT_EQ(t->cursor(), (CursorPosition{5, 1}));
}

TEST_F(ConsoleTest, ScreenEndDoesNothingWhenTheScreenWasNeverUsed) {
  FakeTerminal* t = start_on_screen(20, 6, CursorPosition{3, 5});
  print_text("");
  end_console();
  EXPECT_EQ(t->flushes(), 0);
  EXPECT_EQ(t->row(3).substr(0, 2), "r3");
}

}  // namespace
}  // namespace tunecut
