// The pseudo-terminal with libvterm behind it: a reader thread feeds the program's output
// into the emulator and writes the emulator's answers back as terminal input.
#include "testing/vterm_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "base/sys/retry.h"
#include "base/sys/write_all.h"

// Lets a test run a program on a real terminal and ask what a person would see there. The
// constructor opens the terminal and starts the reader thread, start() launches the one program,
// type() sends keys, and the wait functions poll until the screen, the quiet or the exit is as
// wanted. Program output goes through take_output() to the emulator and the region tracker, while
// a piped standard output is only collected. The reader thread and the test share State, guarded
// by mutex_; the query methods lock it themselves, so call them without holding it.
extern char** environ;

namespace tunecut::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Each continuation byte carries six bits of the code point, the first byte the rest. U+20AC takes
// the third branch and becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// TERM and LC_ALL are set over the inherited values but before program.env, so a test can still
// change or remove them.
std::vector<std::string> make_env(const TerminalProgram& program) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    auto eq = s.find('=');
    if (eq != std::string::npos) entries[s.substr(0, eq)] = s.substr(eq + 1);
  }
  entries["TERM"] = "xterm-256color";
  entries["LC_ALL"] = "C.UTF-8";
  for (const auto& [k, v] : program.env) {
    if (v)
      entries[k] = *v;
    else
      entries.erase(k);
  }
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& [k, v] : entries) out.push_back(k + "=" + v);
  return out;
}

// Follows the scroll region through the byte stream: CSI top;bottom r sets it, CSI r,
// a soft reset (CSI ! p) and a full reset (ESC c) give the whole screen back.
struct RegionTracker {
  // Mode and parameters last from one call to the next, so a sequence split between two reads is
  // still followed.
  enum { ground, escape, csi } mode = ground;
  std::string params;
  void take(char c, ScrollRegion& region, int rows) {
    switch (mode) {
      case ground:
        if (c == '\033') mode = escape;
        return;
      case escape:
        if (c == '[') {
          mode = csi;
          params.clear();
        } else {
          if (c == 'c') region = {1, rows};
          // A second ESC begins a new sequence; any other byte here ends this one.
          mode = c == '\033' ? escape : ground;
        }
        return;
      case csi:
        // A byte from 0x40 to 0x7E ends a CSI sequence; what comes before it is kept as
        // parameters.
        if (c >= 0x40 && c <= 0x7E) {
          mode = ground;
          // Digits and semicolons only: a private form such as CSI ?1r also ends in 'r' but does
          // not set the region.
          if (c == 'r' && params.find_first_not_of("0123456789;") == std::string::npos) {
            int top = 0, bottom = 0;
            size_t semi = params.find(';');
            // A number too large for an int counts as absent, like an empty one.
            auto number = [&](std::size_t from) {
              int n = 0;
              std::from_chars(params.data() + from, params.data() + params.size(), n);
              return n;
            };
            // On 24 rows "5;20" gives {5, 20}, "5" gives {5, 24} and ";10" gives {1, 10}. "10;3"
            // is no valid region and leaves the old one in force.
            if (!params.empty() && semi != 0) top = number(0);
            if (semi != std::string::npos) bottom = number(semi + 1);
            if (top == 0) top = 1;
            if (bottom == 0 || bottom > rows) bottom = rows;
            if (top < bottom) region = {top, bottom};
          } else if (c == 'p' && params == "!") {
            region = {1, rows};
          }
        } else {
          params += c;
        }
        return;
    }
  }
};

}  // namespace

// What the reader thread and the test share. The callbacks get it as `user` and run inside
// vterm_input_write, when the caller already holds mutex_, so they must not lock it.
struct VtermScreen::State {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string output, piped, answers;
  bool cursor_visible = true;
  int bells = 0;
  ScrollRegion region;
  RegionTracker tracker;
  // pipe_done starts true because there is no pipe until start() makes one; wait_for_exit() then
  // waits for the terminal alone.
  bool master_done = false, pipe_done = true;
  std::chrono::steady_clock::time_point last_output = std::chrono::steady_clock::now();

  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<State*>(user)->cursor_visible = value->boolean;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<State*>(user)->bells;
    return 1;
  }
  // Only collects the bytes; take_output() decides afterwards whether the program gets them.
  static void answer(const char* bytes, size_t size, void* user) {
    static_cast<State*>(user)->answers.append(bytes, size);
  }
};

VtermScreen::VtermScreen(int columns, int rows)
    : columns_(columns), rows_(rows), state_(new State) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(master_ >= 0, "posix_openpt");
  check(::grantpt(master_) == 0 && ::unlockpt(master_) == 0, "grantpt");
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  check(::ioctl(master_, TIOCSWINSZ, &ws) == 0, "TIOCSWINSZ");
  // Keeps one program side open until start(). With none open, a read of the master fails with
  // EIO, and the reader would take the terminal for ended before the program ran.
  held_program_side_ = open_program_side();
  check(::pipe2(wake_, O_CLOEXEC) == 0, "pipe");

  state_->vt = vterm_new(rows, columns);
  vterm_set_utf8(state_->vt, 1);
  vterm_output_set_callback(state_->vt, &State::answer, state_);
  state_->screen = vterm_obtain_screen(state_->vt);
  // Static because libvterm keeps the pointer, not a copy, and uses it for as long as the screen
  // lives.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, &State::settermprop, &State::bell, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(state_->screen, &callbacks, state_);
  vterm_screen_reset(state_->screen, 1);
  state_->region = {1, rows};
  // Started last, since the loop uses the descriptors and the emulator set up above.
  reader_ = std::thread([this] { reader_loop(); });
}

VtermScreen::~VtermScreen() {
  // A program that has been reaped is left alone: its id may belong to another process by now.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    sys::retry_on_eintr([&] { return ::waitpid(pid_, nullptr, 0); });
  }
  // The byte 1 tells the reader to stop; start() sends 0, which only wakes it.
  char stop = 1;
  (void)!::write(wake_[1], &stop, 1);
  // Joined before the descriptors are closed and the state is freed, as the reader uses both.
  reader_.join();
  for (int fd : {master_, held_program_side_, stdout_pipe_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
  vterm_free(state_->vt);
  delete state_;
}

void VtermScreen::set_answer_queries(bool answer) {
  std::lock_guard lock(mutex_);
  answer_queries_ = answer;
}

int VtermScreen::open_program_side() {
  int fd = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(fd >= 0, "open pty");
  return fd;
}

// Opens the terminal afresh because start() closes the held side. Canonical mode hands over whole
// lines, so ICANON being off means that keys arrive one by one.
bool VtermScreen::reads_single_keys() {
  const int fd = open_program_side();
  struct termios t {};
  const bool got = ::tcgetattr(fd, &t) == 0;
  ::close(fd);
  return got && (t.c_lflag & ICANON) == 0;
}

void VtermScreen::start(const TerminalProgram& program) {
  if (pid_ > 0) throw std::logic_error("VtermScreen runs one program");
  int out_pipe[2] = {-1, -1};
  if (program.stdout_to_pipe) check(::pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
  // Environment, arguments and terminal name are made ready before the fork: the reader thread is
  // running, and a lock it holds at that moment, such as the allocator's, would stay locked in the
  // child.
  std::vector<std::string> env = make_env(program);
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = program.argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string side = ::ptsname(master_);

  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    ::setsid();
    int tty = ::open(side.c_str(), O_RDWR);  // the session's controlling terminal
    if (tty < 0) ::_exit(126);
    ::ioctl(tty, TIOCSCTTY, 0);
    ::dup2(tty, 0);
    ::dup2(program.stdout_to_pipe ? out_pipe[1] : tty, 1);
    ::dup2(tty, 2);
    // An ignored signal stays ignored across execve, so the test's own settings would otherwise
    // reach the program.
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGTTIN}) ::signal(sig, SIG_DFL);
    if (!program.cwd.empty() && ::chdir(program.cwd.c_str()) != 0) ::_exit(126);
    if (program.in_background) {
      // This process, the session leader, keeps the terminal's foreground.
      const pid_t job = ::fork();
      if (job < 0) ::_exit(126);
      // Parent and child both call setpgid, so the job is in its own group whichever of them runs
      // first, and before the program starts.
      if (job == 0) {
        ::setpgid(0, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
      }
      ::setpgid(job, job);
      int status = 0;
      // WUNTRACED makes waitpid return for a stop as well as an end. A background job that reads
      // the terminal is stopped by SIGTTIN, and without the flag this wait would go on.
      while (::waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
      }
      // A stopped job is killed and reported by its own exit code. An ended one passes its code
      // on, or 128 plus the signal: SIGKILL (9) gives 137.
      if (WIFSTOPPED(status)) {
        ::kill(job, SIGKILL);
        ::_exit(stopped_in_background);
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Held so that the reader sees stdout_pipe_ and pipe_done change together.
  std::lock_guard lock(mutex_);
  pid_ = pid;
  if (program.stdout_to_pipe) {
    ::close(out_pipe[1]);
    stdout_pipe_ = out_pipe[0];
    state_->pipe_done = false;
  }
  ::close(held_program_side_);  // from now on the terminal ends when the program's side does
  held_program_side_ = -1;
  // The reader may be asleep in a poll that does not include the new pipe; this wakes it to build
  // its list again.
  char wake = 0;
  (void)!::write(wake_[1], &wake, 1);
}

// Called with mutex_ held. The bytes are recorded and tracked, then given to the emulator, whose
// answers to queries appear during that call and are sent at once.
void VtermScreen::take_output(const char* bytes, size_t size) {
  State& s = *state_;
  s.output.append(bytes, size);
  for (size_t i = 0; i < size; ++i) s.tracker.take(bytes[i], s.region, rows_);
  vterm_input_write(s.vt, bytes, size);
  if (answer_queries_ && !s.answers.empty()) sys::write_all(master_, s.answers);
  // Cleared even when answers are switched off, so that old ones are not sent once they are
  // switched on again.
  s.answers.clear();
  s.last_output = std::chrono::steady_clock::now();
}

void VtermScreen::reader_loop() {
  for (;;) {
    struct pollfd fds[3];
    int count = 0;
    int pipe_fd;
    bool master_open;
    {
      // The lock covers only this copy of the flags; holding it through poll would shut the test
      // out while the program is silent.
      std::lock_guard lock(mutex_);
      master_open = !state_->master_done;
      pipe_fd = state_->pipe_done ? -1 : stdout_pipe_;
    }
    fds[count++] = {wake_[0], POLLIN, 0};
    // An ended source is left out of the poll list, because its hang-up would make each poll
    // return at once. The index -1 marks it as absent.
    const int master_index = master_open ? count : -1;
    if (master_open) fds[count++] = {master_, POLLIN, 0};
    const int pipe_index = pipe_fd >= 0 ? count : -1;
    if (pipe_fd >= 0) fds[count++] = {pipe_fd, POLLIN, 0};
    if (sys::retry_on_eintr([&] { return ::poll(fds, static_cast<nfds_t>(count), -1); }) < 0)
      return;
    char buf[4096];
    if (fds[0].revents) {
      // Any byte but 1 just falls through to the next turn, which reads the flags anew.
      if (::read(wake_[0], buf, 1) == 1 && buf[0] == 1) return;
    }
    if (master_index >= 0 && fds[master_index].revents) {
      const ssize_t n = sys::retry_on_eintr([&] { return ::read(master_, buf, sizeof buf); });
      std::lock_guard lock(mutex_);
      if (n > 0)
        take_output(buf, static_cast<size_t>(n));
      else
        state_->master_done = true;  // EIO: no program side left
    }
    if (pipe_index >= 0 && fds[pipe_index].revents) {
      // The read is done before locking; the lock is for the shared state, not for the descriptor.
      const ssize_t n = sys::retry_on_eintr([&] { return ::read(pipe_fd, buf, sizeof buf); });
      std::lock_guard lock(mutex_);
      if (n > 0)
        state_->piped.append(buf, static_cast<size_t>(n));
      else
        state_->pipe_done = true;
    }
  }
}

// Draws bytes as if a program had written them. They are not added to output(), do not count as
// activity for settle(), and answers to queries in them are dropped.
void VtermScreen::feed(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  for (char c : bytes) state_->tracker.take(c, state_->region, rows_);
  vterm_input_write(state_->vt, bytes.data(), bytes.size());
  state_->answers.clear();
}

void VtermScreen::type(std::string_view keys) {
  check(sys::write_all(master_, keys).ok(), "write to terminal");
}

// The condition is tested before the deadline, so a zero timeout still checks once. It runs
// without mutex_ held, which lets it call the query methods.
bool VtermScreen::wait_until(const std::function<bool(const VtermScreen&)>& done, Timeout timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done(*this)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool VtermScreen::wait_for_text(std::string_view text, Timeout timeout) {
  return wait_until([&](const VtermScreen& s) { return s.text().find(text) != std::string::npos; },
                    timeout);
}

// With `quiet` at 20 ms and the last output 5 ms ago, it sleeps 15 ms and looks again, since new
// output may have come meanwhile.
void VtermScreen::settle(Timeout quiet) {
  for (;;) {
    std::chrono::steady_clock::time_point last;
    {
      std::lock_guard lock(mutex_);
      last = state_->last_output;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - last >= quiet) return;
    std::this_thread::sleep_for(quiet - (now - last));
  }
}

// Gives -1 when the time is up, when a signal ended the program, or when none was started. The
// first result is kept in exit_code_, because a process can be reaped only once.
int VtermScreen::wait_for_exit(Timeout timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (pid_ > 0 && !exit_code_) {
    int status = 0;
    for (;;) {
      // WNOHANG returns 0 while the program runs, which leaves room to check the deadline.
      const pid_t r = sys::retry_on_eintr([&] { return ::waitpid(pid_, &status, WNOHANG); });
      if (r == pid_) break;
      if (r < 0) return -1;
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The output still on its way: until the terminal and the pipe have ended, or a
  // process the program left behind keeps them open (then until it is quiet).
  wait_until(
      [this](const VtermScreen&) {
        std::lock_guard lock(mutex_);
        return state_->master_done && state_->pipe_done;
      },
      std::chrono::milliseconds(1000));
  settle(Timeout{20});
  return exit_code_.value_or(-1);
}

// Rows count from 1 here and from 0 in libvterm. A row off the screen gives "".
std::string VtermScreen::row(int r) const {
  if (r < 1 || r > rows_) return {};
  std::lock_guard lock(mutex_);
  std::string out;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(state_->screen, VTermPos{r - 1, c}, &cell);
    // A cell never written holds no character; a space in its place keeps later text in its
    // column.
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      append_utf8(out, cell.chars[i]);
    // A wide character also covers the next cell. At c = 4 with width 2, this and the loop's ++c
    // go on to 6.
    if (cell.width > 1) c += cell.width - 1;
  }
  // Trailing blanks are cut, whether the program wrote them or not; a blank row becomes "".
  size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

// row() locks for itself, so this must not hold mutex_. Rows read while the program draws can come
// from different moments; call settle() first for a steady picture. Empty rows at the bottom are
// dropped, those between others stay.
std::string VtermScreen::text() const {
  std::vector<std::string> all;
  for (int r = 1; r <= rows_; ++r) all.push_back(row(r));
  while (!all.empty() && all.back().empty()) all.pop_back();
  std::string out;
  for (size_t i = 0; i < all.size(); ++i) out += (i ? "\n" : "") + all[i];
  return out;
}

CellPosition VtermScreen::cursor() const {
  std::lock_guard lock(mutex_);
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  // libvterm counts from 0, so its top left cell (0, 0) becomes {1, 1}.
  return {pos.row + 1, pos.col + 1};
}

bool VtermScreen::cursor_visible() const {
  std::lock_guard lock(mutex_);
  return state_->cursor_visible;
}

ScrollRegion VtermScreen::scroll_region() const {
  std::lock_guard lock(mutex_);
  return state_->region;
}

int VtermScreen::bells() const {
  std::lock_guard lock(mutex_);
  return state_->bells;
}

// Returns a copy made under the lock, as the reader may be appending to the original.
std::string VtermScreen::output() const {
  std::lock_guard lock(mutex_);
  return state_->output;
}

// Filled only when the program was started with stdout_to_pipe; these bytes never reach the
// screen.
std::string VtermScreen::piped_stdout() const {
  std::lock_guard lock(mutex_);
  return state_->piped;
}

}  // namespace tunecut::testing
