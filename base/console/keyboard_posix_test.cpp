// The key prompt's wait on a real terminal: type-ahead discarded, one key read without
// echo (a cursor key's bytes and Ctrl-C included), the terminal's modes put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/vterm_screen.h"

namespace tunecut {
namespace {

using testing::VtermScreen;

std::string probe_path() { return testing::program_path("console_probe").string(); }

void create_file(const std::filesystem::path& path) { std::ofstream{path}.put('\n'); }

// The probe marks after each wait whether the test had already typed the key for it ("+")
// or not ("-"): the test creates the file "key1" or "key2" only once the probe is seen
// waiting, just before it types that key. A wait that ended on the type-ahead or on a byte
// left over from the cursor key would show "-".
TEST(Keyboard, WaitsForOneKeyOnTheTerminal) {
  testing::TempDir dir;
  VtermScreen screen(40, 10);
  screen.start({.argv = {probe_path(), "l:ready", "w:" + (dir / "go").string(), "t:W>", "k",
                         "e:" + (dir / "key1").string(), "r", "k", "e:" + (dir / "key2").string(),
                         "l:", "m"}});
  ASSERT_TRUE(screen.wait_for_text("ready"));
  screen.type("x");  // typed ahead, before the prompt
  ASSERT_TRUE(screen.wait_for_text("x")) << "the terminal echoes it: it waits in the input";
  create_file(dir / "go");

  // The prompt is written where the console's cursor stands, over the echo.
  ASSERT_TRUE(screen.wait_for_text("W>"));
  ASSERT_TRUE(screen.wait_until(
      [&](const VtermScreen& s) { return screen.reads_single_keys() || s.row(2) != "W>"; }));
  ASSERT_EQ(screen.row(2), "W>") << "the wait ended on the key typed ahead";
  create_file(dir / "key1");
  screen.type("\033[A");  // a cursor key: three bytes, one key
  ASSERT_TRUE(screen.wait_until([](const VtermScreen& s) { return s.row(2).size() > 2; }))
      << screen.text();
  EXPECT_EQ(screen.row(2), "W>+") << "the wait ended before its key was typed";
  // The wait is over and the terminal reads lines again: the next line read holds nothing
  // of the cursor key.
  screen.type("z\r");
  ASSERT_TRUE(screen.wait_for_text("]"));
  EXPECT_EQ(screen.row(2), "W>+[z]") << "the rest of the cursor key was left in the input";

  ASSERT_TRUE(screen.wait_until([&](const VtermScreen&) { return screen.reads_single_keys(); }));
  create_file(dir / "key2");
  screen.type("\x03");  // Ctrl-C is a key, not a signal
  ASSERT_EQ(screen.wait_for_exit(), 0);
  EXPECT_EQ(screen.row(2), "W>+[z]+") << "no key was echoed";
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
