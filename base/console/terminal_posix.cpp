// The console's screen on a real terminal: controls looked up in terminfo for TERM, glyphs
// in UTF-8 (ASCII on other locales), the size from TIOCGWINSZ, the cursor from ESC [ 6 n.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "base/console/band_scroll.h"
#include "base/console/cp437.h"
#include "base/console/terminal.h"
#include "base/console/terminfo.h"
#include "base/sys/retry.h"
#include "base/sys/write_all.h"

namespace tunecut {
namespace {

// How long a terminal may take to answer the cursor query.
constexpr std::chrono::milliseconds cursor_report_timeout{400};

bool locale_is_utf8() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8";
  }
  setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// The terminal type's controls, with the common defaults where terminfo has none.
bool load_controls(int fd, TerminalControls& controls) {
  if (!load_terminal_controls(getenv("TERM"), fd, controls)) return false;
  if (controls.u7.empty()) controls.u7 = "\033[6n";
  if (controls.ind.empty()) controls.ind = "\n";
  return true;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, bool owns_fd, TerminalControls controls)
      : fd_(fd),
        owns_fd_(owns_fd),
        controls_(std::move(controls)),
        band_(band_scroll_of(controls_)),
        utf8_(locale_is_utf8()) {
    region_bottom_ = rows();
  }
  ~PosixTerminal() override {
    flush();
    if (owns_fd_) ::close(fd_);
  }

  int columns() override { return size().ws_col > 0 ? size().ws_col : 80; }
  int rows() override { return size().ws_row > 0 ? size().ws_row : 25; }

  std::optional<CursorPosition> report_cursor() override;
  bool in_foreground() override { return terminal_in_foreground(fd_); }

 private:
  // Asks the terminal and reads its answer from input, within the timeout.
  std::optional<CursorPosition> read_cursor_report(int input);

 public:
  void set_scroll_region(int top, int bottom) override {
    out_ += set_band(band_, controls_, top, bottom);
    region_top_ = top;
    region_bottom_ = bottom;
  }
  void reset_scroll_region() override { set_scroll_region(1, rows()); }
  void scroll_up() override {
    out_ += scroll_band_up(band_, controls_, region_top_, region_bottom_);
  }
  void move_cursor(CursorPosition at) override {
    out_ += expand_control(controls_.cup, at.row - 1, at.column - 1);
  }
  void put_glyph(unsigned char byte) override {
    if (utf8_)
      out_ += cp437_glyph_utf8(byte);
    else
      out_ += ascii_glyph(byte);
  }
  void clear_all() override { out_ += controls_.clear; }
  void clear_to_row_end() override { out_ += controls_.el; }
  void set_cursor_visible(bool visible) override {
    out_ += visible ? controls_.cnorm : controls_.civis;
  }
  void set_auto_wrap(bool on) override { out_ += on ? controls_.smam : controls_.rmam; }
  void reset_attributes() override { out_ += controls_.sgr0; }
  void bell() override { out_ += controls_.bel; }
  void flush() override {
    if (!out_.empty()) sys::write_all(fd_, out_);
    out_.clear();
  }

 private:
  struct winsize size() const {
    struct winsize ws {};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0) ws = {};
    return ws;
  }

  int fd_;
  bool owns_fd_;
  TerminalControls controls_;
  BandScroll band_;
  bool utf8_;
  int region_top_ = 1;
  int region_bottom_ = 25;
  std::string out_;
  bool answers_ = true;  // cleared when a query went unanswered: it is not asked again
};

// Whether keys wait in the terminal's input: what the query's answer would be mixed with.
bool keys_waiting(int fd) {
  int waiting = 0;
  return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

std::optional<CursorPosition> PosixTerminal::read_cursor_report(int input) {
  std::optional<CursorPosition> found;
  sys::write_all(fd_, controls_.u7);
  const auto deadline = std::chrono::steady_clock::now() + cursor_report_timeout;
  std::string answer;
  // The time left is counted again for every poll, an interrupted one included.
  const auto left_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  while (!found && left_ms() > 0) {
    struct pollfd p = {input, POLLIN, 0};
    const int ready = sys::retry_on_eintr(
        [&] { return ::poll(&p, 1, static_cast<int>(std::max<long long>(left_ms(), 0))); });
    if (ready <= 0) break;
    char buf[64];
    const ssize_t n = sys::retry_on_eintr([&] { return ::read(input, buf, sizeof buf); });
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    found = parse_cursor_report(answer);
  }
  return found;
}

std::optional<CursorPosition> PosixTerminal::report_cursor() {
  flush();
  // In the background the query would stop the program; a terminal that did not answer
  // once is not kept waiting for again.
  if (!answers_ || !in_foreground()) return std::nullopt;
  // The answer comes on the terminal's input side, which fd may not be open for.
  int in = -1;
  char name[256] = {};
  if (ttyname_r(fd_, name, sizeof name) == 0) in = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  const int input = in >= 0 ? in : fd_;
  std::optional<CursorPosition> found;
  struct termios saved {};
  // Keys typed ahead (whole lines before the mode change, any key after it) stay for the
  // program that reads them next: the answer would come behind them and take them along,
  // so the terminal is not asked this time.
  if (!keys_waiting(input) && tcgetattr(input, &saved) == 0) {
    struct termios quiet = saved;
    quiet.c_lflag &= ~(ICANON | ECHO);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(input, TCSANOW, &quiet);
    // Without line mode a key typed after the last line end counts as well.
    if (!keys_waiting(input)) {
      found = read_cursor_report(input);
      if (!found) answers_ = false;
    }
    tcsetattr(input, TCSANOW, &saved);
  }
  if (in >= 0) ::close(in);
  return found;
}

}  // namespace

bool terminal_in_foreground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  // No foreground group to compare with: fd is no terminal, or not this program's
  // controlling one, and job control does not stop the program for using it.
  return foreground == -1 || foreground == ::getpgrp();
}

std::unique_ptr<Terminal> open_screen_terminal(int fd) {
  if (!isatty(fd)) return nullptr;
  TerminalControls controls;
  if (!load_controls(fd, controls)) return nullptr;
  if (band_scroll_of(controls) == BandScroll::none) return nullptr;
  auto terminal = std::make_unique<PosixTerminal>(fd, false, std::move(controls));
  if (terminal->rows() < 2) return nullptr;
  return terminal;
}

std::unique_ptr<Terminal> open_user_terminal() {
  int fd = 1;
  bool owned = false;
  if (!isatty(1)) {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    owned = true;
  }
  TerminalControls controls;
  load_controls(fd, controls);  // without terminfo the width still counts; clearing is empty
  return std::make_unique<PosixTerminal>(fd, owned, std::move(controls));
}

}  // namespace tunecut
