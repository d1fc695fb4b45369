// A real terminal for tests: a pseudo-terminal of W x R cells with libvterm on the far
// side, so a test can start a program on it, type keys and read back the screen cells,
// the cursor and the scroll region, as a user would see them.
//
//   tunecut::testing::VtermScreen screen(80, 25);
//   screen.start({.argv = {program_path("tunecut").string(), "4", "1,3"}});
//   ASSERT_TRUE(screen.wait_for_text("Reading"));
//   EXPECT_EQ(screen.row(1), "...");            // the row as UTF-8, trailing blanks dropped
//   EXPECT_EQ(screen.wait_for_exit(), 0);       // all output taken in, then check the rest
//
// The terminal answers the cursor-position query (ESC [ 6 n) like a real one. A reader
// thread takes the program's output in as it comes; every query is safe at any time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tunecut::testing {

struct TerminalProgram {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Environment: the test's own with these entries set (nullopt removes one). TERM is
  // xterm-256color and LC_ALL C.UTF-8 unless given here.
  std::map<std::string, std::optional<std::string>> env = {};
  std::filesystem::path cwd = {};  // empty: the test's own folder
  // Standard output on a pipe instead of the terminal (read it with piped_stdout());
  // standard input and standard error stay on the terminal, which is still the
  // program's controlling terminal.
  bool stdout_to_pipe = false;
  // Started in a process group of its own that is not the terminal's foreground group, as
  // a job-control shell starts "program &": a session leader stays in the foreground and
  // waits for it. A program that the terminal stops (SIGTTOU, SIGTTIN) is killed then, and
  // wait_for_exit gives stopped_in_background.
  bool in_background = false;
};

inline constexpr int stopped_in_background = 125;

struct CellPosition {
  int row = 1;  // 1-based
  int column = 1;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

struct ScrollRegion {
  int top = 1;  // 1-based, inclusive
  int bottom = 1;
  friend bool operator==(const ScrollRegion&, const ScrollRegion&) = default;
};

class VtermScreen {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout default_timeout{10000};

  explicit VtermScreen(int columns = 80, int rows = 25);
  ~VtermScreen();  // a program still running is killed
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Set before start: false leaves every query of the program unanswered.
  void set_answer_queries(bool answer);

  // Starts the program on the terminal (one program per VtermScreen).
  void start(const TerminalProgram& program);

  // A new descriptor on the program side of the terminal, for code tested in-process.
  // The caller closes it.
  int open_program_side();

  // Whether the program has set its terminal to hand over each byte as it comes rather
  // than whole lines (non-canonical mode): it waits for a single key. That mode takes
  // effect only once what was typed ahead has been discarded, so a key typed from then on
  // is the one the program reads.
  bool reads_single_keys();

  // Bytes straight into the terminal, as if an earlier program had written them (for
  // instance "\033[25;1H" to put the cursor on row 25 before the program starts).
  void feed(std::string_view bytes);
  // Keys typed on the keyboard: the bytes reach the program's input.
  void type(std::string_view keys);

  // Waits until some row shows text (UTF-8); false after the timeout.
  bool wait_for_text(std::string_view text, Timeout timeout = default_timeout);
  bool wait_until(const std::function<bool(const VtermScreen&)>& done,
                  Timeout timeout = default_timeout);
  // Waits until no output has come for quiet.
  void settle(Timeout quiet = Timeout{150});
  // Waits for the program to end and for all its output: the exit code, or -1 when it
  // was ended by a signal or did not end in time.
  int wait_for_exit(Timeout timeout = default_timeout);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Row r (1-based) as UTF-8, trailing blanks dropped.
  std::string row(int r) const;
  // Every row, joined with "\n", trailing empty rows dropped.
  std::string text() const;
  CellPosition cursor() const;
  bool cursor_visible() const;
  // The scroll region as the program's output last set it (the whole screen at start).
  ScrollRegion scroll_region() const;
  int bells() const;
  // Every byte the program wrote to the terminal; what went to the stdout pipe.
  std::string output() const;
  std::string piped_stdout() const;

 private:
  struct State;
  void reader_loop();
  void take_output(const char* bytes, size_t size);  // with mutex_ held

  int columns_, rows_;
  int master_ = -1;
  int held_program_side_ = -1;  // keeps the terminal open until a program has it
  int stdout_pipe_ = -1;
  int wake_[2] = {-1, -1};
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  bool answer_queries_ = true;
  mutable std::mutex mutex_;
  State* state_;
  std::thread reader_;
};

}  // namespace tunecut::testing
