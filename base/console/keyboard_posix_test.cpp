// The key prompt's wait on a real terminal: type-ahead discarded, one key read without
// echo (a cursor key's bytes and Ctrl-C included), the terminal's modes put back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/console/keyboard.h"
#include "testing/run_program.h"
#include "testing/vterm_screen.h"

namespace tunecut {
namespace {

using testing::VtermScreen;

std::string probe_path() { return testing::program_path("console_probe").string(); }

TEST(Keyboard, WaitsForOneKeyOnTheTerminal) {
  VtermScreen screen(40, 10);
  screen.start(
      {.argv = {probe_path(), "l:ready", "s:400", "t:W>", "k", "t:<1", "k", "t:<2", "l:", "m"}});
  ASSERT_TRUE(screen.wait_for_text("ready"));
  screen.type("x");  // typed ahead, before the prompt
  ASSERT_TRUE(screen.wait_for_text("W>"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(screen.row(2), "W>") << "the key typed ahead was discarded";

  screen.type("\033[A");  // a cursor key: three bytes, one key
  ASSERT_TRUE(screen.wait_for_text("<1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(screen.row(2), "W><1") << "no byte of the cursor key was left for the next wait";

  screen.type("\x03");  // Ctrl-C is a key, not a signal
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(2), "W><1<2") << "no key was echoed";
  EXPECT_EQ(screen.row(3), "icanon echo isig") << "the terminal's modes are back";
}

TEST(Keyboard, ReadsOneByteWhenInputIsNotATerminal) {
  for (const char* input : {"zq", ""}) {
    testing::ProgramRun run;
    run.argv = {probe_path(), "k", "l:done"};
    run.stdin_bytes = input;
    testing::ProgramResult result = testing::run_program(run);
    EXPECT_EQ(result.out, "done\r\n") << "input=" << input;
  }
}

}  // namespace
}  // namespace tunecut
