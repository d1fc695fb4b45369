// The real terminal layer against a pseudo-terminal with an emulator behind it: the
// terminfo controls do what the console needs, on the cells a user sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "base/console/band_scroll.h"
#include "base/console/terminal.h"
#include "base/console/terminfo.h"
#include "testing/vterm_screen.h"

namespace tunecut {
namespace {

using testing::CellPosition;
using testing::ScrollRegion;
using testing::VtermScreen;

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // Each name may stand in the list only once. A second entry for it would save the first entry's
  // new value as the old one.
  explicit EnvGuard(std::initializer_list<std::pair<const std::string, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* old = getenv(name.c_str());
      // The value is copied before setenv, which may invalidate the pointer from getenv. nullopt
      // records that the variable was not set at all, so the destructor unsets it instead of
      // leaving it as an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(TerminalPosix, PaddingIsStripped) {
  EXPECT_EQ(strip_padding("\033[H\033[J$<50>"), "\033[H\033[J");
  // Padding may also stand in front. The % parameter codes pass through untouched, since
  // expand_control still needs them.
  EXPECT_EQ(strip_padding("$<5*/>\033[%i%p1%d;%p2%dH"), "\033[%i%p1%d;%p2%dH");
  EXPECT_EQ(strip_padding("a$b$<c"), "a$b$<c") << "an unclosed delay is text";
}

TEST(TerminalPosix, TerminfoControls) {
  TerminalControls controls;
  // The entry is found by its type name alone, so no terminal has to be open and -1 does for the
  // descriptor.
  ASSERT_TRUE(load_terminal_controls("xterm-256color", -1, controls));
  // The parameters count from 0 and the terminal counts from 1: the %i in the string adds one to
  // both, so 4, 9 becomes 5;10.
  EXPECT_EQ(expand_control(controls.cup, 4, 9), "\033[5;10H");
  EXPECT_EQ(expand_control(controls.csr, 0, 23), "\033[1;24r");
  EXPECT_EQ(controls.civis, "\033[?25l");
  // Loading into the same struct is fine: a successful load assigns every field, so nothing of the
  // xterm entry remains.
  ASSERT_TRUE(load_terminal_controls("vt100", -1, controls));
  EXPECT_EQ(expand_control(controls.cup, 0, 0), "\033[1;1H") << "its delay padding is gone";
  EXPECT_EQ(controls.clear, "\033[H\033[J");
  // A failed load returns before it assigns a field, so controls still holds the vt100 strings
  // here.
  EXPECT_FALSE(load_terminal_controls("no-such-terminal-type", -1, controls));
  EXPECT_FALSE(load_terminal_controls("", -1, controls));
}

TEST(TerminalPosix, HowEachTerminalTypeScrollsABand) {
  const struct {
    const char* term;
    BandScroll way;
  } cases[] = {
      {"xterm-256color", BandScroll::scroll_region},  // has dl1 and il1 as well
      {"linux", BandScroll::scroll_region},
      {"ansi", BandScroll::delete_insert},
      {"vt52", BandScroll::none},  // cup, but no csr and no dl1 or il1
      {"dumb", BandScroll::none},  // no cup
  };
  for (const auto& c : cases) {
    TerminalControls controls;
    ASSERT_TRUE(load_terminal_controls(c.term, -1, controls)) << c.term;
    EXPECT_EQ(band_scroll_of(controls), c.way) << c.term;
  }
  TerminalControls half;
  ASSERT_TRUE(load_terminal_controls("ansi", -1, half));
  // The loop above shows that this type scrolls by delete_insert, so removing il1 alone must turn
  // the answer into none.
  half.il1.clear();
  EXPECT_EQ(band_scroll_of(half), BandScroll::none) << "deleting rows alone is no scroll";
}

TEST(TerminalPosix, OnlyATerminalThatAddressesTheCursorAndScrollsABandIsAScreen) {
  VtermScreen screen(40, 10);
  int fd = screen.open_program_side();
  for (const char* term : {"dumb", "vt52"}) {
    // The guard lives for one pass of the loop, so each type starts from the TERM the test was run
    // with.
    EnvGuard env({{"TERM", term}});
    EXPECT_EQ(open_screen_terminal(fd), nullptr) << term;
  }
  {
    EnvGuard env({{"TERM", "xterm-256color"}});
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // TERM names a capable type here, so the refusal can only come from the descriptor.
    EXPECT_EQ(open_screen_terminal(pipe_fds[1]), nullptr) << "a pipe is no screen";
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    // The same descriptor was refused twice above under other types and must still open now. The
    // terminal object ends with this block, before fd is closed and before env puts TERM back.
    auto terminal = open_screen_terminal(fd);
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->columns(), 40);
    EXPECT_EQ(terminal->rows(), 10);
  }
  ::close(fd);
}

TEST(TerminalPosix, ControlsOnARealTerminal) {
  EnvGuard env({{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}});
  VtermScreen screen(20, 6);
  // The last sequence parks the cursor at row 6, column 3, which the first report_cursor must
  // find. Positions count from 1.
  screen.feed("r1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6\033[6;3H");
  int fd = screen.open_program_side();
  auto t = open_screen_terminal(fd);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->report_cursor(), (CursorPosition{6, 3}));

  // Rows 1 to 5 form the region, so one scroll_up moves r2 to r5 into rows 1 to 4, blanks row 5
  // and leaves r6 alone.
  t->set_scroll_region(1, 5);
  t->set_auto_wrap(false);
  t->set_cursor_visible(false);
  t->scroll_up();
  // Column 19 of 20 leaves room for two glyphs. Byte 1 fills column 19; 7, 13 and 255 then all
  // land in column 20, and the last one, U+00A0, stays.
  t->move_cursor({5, 19});
  for (int b : {1, 7, 13, 255})
    t->put_glyph(static_cast<unsigned char>(b));  // past the last column: no wrap
  t->flush();
  // "r6" is on the screen from the start, so the hidden cursor is the real sign that output has
  // arrived. It was requested before the scroll and the glyphs, which is why settle follows before
  // the rows are read.
  ASSERT_TRUE(screen.wait_for_text("r6") &&
              screen.wait_until([](const VtermScreen& s) { return !s.cursor_visible(); }));
  screen.settle();
  EXPECT_EQ(screen.row(1), "r2");
  EXPECT_EQ(screen.row(4), "r5");
  EXPECT_EQ(screen.row(5), std::string(18, ' ') + "\u263A\u00A0")
      << "the last column is overwritten, nothing wraps";
  EXPECT_EQ(screen.row(6), "r6") << "outside the scroll region";
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 5}));
  // Byte 7 went out as a glyph; sent raw it would have rung the bell.
  EXPECT_EQ(screen.bells(), 0);

  // Row 2 holds r3 after the scroll. Clearing starts at column 1, so the entire row must come back
  // empty.
  t->move_cursor({2, 1});
  t->clear_to_row_end();
  // Setting the scroll region on an xterm-like terminal also sends the cursor home, so the move to
  // row 3, column 4 has to come after the reset.
  t->reset_scroll_region();
  t->set_cursor_visible(true);
  t->move_cursor({3, 4});
  t->flush();
  ASSERT_TRUE(screen.wait_until([](const VtermScreen& s) { return s.cursor_visible(); }));
  screen.settle();
  EXPECT_EQ(screen.row(2), "");
  EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 6}));
  EXPECT_EQ(screen.cursor(), (CellPosition{3, 4}));
  EXPECT_EQ(t->report_cursor(), (CursorPosition{3, 4}));

  t->clear_all();
  t->flush();
  ASSERT_TRUE(screen.wait_until([](const VtermScreen& s) { return s.text().empty(); }));
  // t would otherwise live to the end of the test, past the close of fd. Resetting it here
  // destroys the terminal while its descriptor is still open.
  t.reset();
  ::close(fd);
}

// The band of rows 2 to 5 scrolls twice, rows 1 and 6 stay: by the scroll region where the
// terminal has one, by deleting and inserting rows where it has not.
TEST(TerminalPosix, BandScrollsAndTheRowsAboveAndBelowStay) {
  const struct {
    const char* term;
    ScrollRegion region_seen;  // the terminal's own scroll region afterwards
  } cases[] = {
      {"xterm-256color", {2, 5}},
      {"ansi", {1, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    EnvGuard env({{"TERM", c.term}, {"LC_ALL", "C.UTF-8"}});
    VtermScreen screen(20, 6);
    screen.feed("r1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6");
    int fd = screen.open_program_side();
    auto t = open_screen_terminal(fd);
    ASSERT_NE(t, nullptr);
    // Two scrolls of rows 2 to 5 drop r2 and r3, bring r4 and r5 to rows 2 and 3, and leave rows 4
    // and 5 blank. The x then goes into row 5.
    t->set_scroll_region(2, 5);
    t->scroll_up();
    t->scroll_up();
    t->move_cursor({5, 1});
    t->put_glyph('x');
    t->flush();
    // The x is written after both scrolls, so once it shows, they have been carried out.
    ASSERT_TRUE(screen.wait_for_text("x"));
    screen.settle();
    EXPECT_EQ(screen.text(), "r1\nr4\nr5\n\nx\nr6");
    // Deleting and inserting rows never touches the terminal's own region, so "ansi" still reports
    // the full 1 to 6 although the band was set to 2 to 5.
    EXPECT_EQ(screen.scroll_region(), c.region_seen);

    t->reset_scroll_region();
    // With the band gone, r1 leaves at the top and r6 moves to row 5, which frees row 6 for the y.
    t->scroll_up();
    t->move_cursor({6, 1});
    t->put_glyph('y');
    t->flush();
    ASSERT_TRUE(screen.wait_for_text("y"));
    screen.settle();
    EXPECT_EQ(screen.text(), "r4\nr5\n\nx\nr6\ny") << "the whole screen scrolls";
    EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 6}));
    t.reset();
    ::close(fd);
  }
}

TEST(TerminalPosix, NoAnswerToTheCursorQuery) {
  EnvGuard env({{"TERM", "xterm-256color"}});
  VtermScreen screen(20, 6);
  // The emulator stays silent on cursor queries. Opening the terminal must succeed all the same.
  screen.set_answer_queries(false);
  int fd = screen.open_program_side();
  auto t = open_screen_terminal(fd);
  ASSERT_NE(t, nullptr);
  // A missing answer must end in nullopt, neither an endless wait nor an invented position.
  EXPECT_EQ(t->report_cursor(), std::nullopt);
  t.reset();
  ::close(fd);
}

TEST(TerminalPosix, AsciiGlyphsOutsideAUtf8Locale) {
  EnvGuard env({{"TERM", "xterm-256color"}, {"LC_ALL", "C"}});
  VtermScreen screen(20, 6);
  int fd = screen.open_program_side();
  auto t = open_screen_terminal(fd);
  ASSERT_NE(t, nullptr);
  t->move_cursor({1, 1});
  // 65 and 122 are printable ASCII and pass as A and z; 1, 27 and 200 each become one question
  // mark. A raw 27 would begin an escape sequence and could swallow the z.
  for (int b : {65, 1, 27, 200, 122}) t->put_glyph(static_cast<unsigned char>(b));
  t->flush();
  EXPECT_TRUE(screen.wait_for_text("A???z"));
  t.reset();
  ::close(fd);
}

}  // namespace
}  // namespace tunecut
