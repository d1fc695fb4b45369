// console_probe: starts the console and carries out its arguments in order, for tests of
// the console on a real terminal or a pipe. Every argument is one step:
//   t:TEXT  print_text      l:TEXT  print_line       i:N / I:N  print_integer (I ends the line)
//   c       clear_screen    k       wait_for_key     s:MS       pause MS milliseconds
//   x:CMD   run "/bin/sh -c CMD" between hand_over_machine and take_machine_back
//   m       print_line of the terminal modes of standard input ("icanon echo isig", "-" if off)
//   w:PATH  wait until the file PATH exists (a test's go-ahead); exit code 3 after a minute
//   e:PATH  print_text "+" when the file PATH exists, "-" when not
//   r       read one line from standard input and print_text it in brackets, without its end
// TEXT may hold \xHH for any byte and \\ for a backslash. The console's end step runs last.
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/commands/command_handover.h"
#include "base/console/console.h"
#include "base/console/keyboard.h"
#include "base/console/print.h"
#include "base/sys/retry.h"

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

void run_shell(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status;
  if (pid > 0) tunecut::sys::retry_on_eintr([&] { return waitpid(pid, &status, 0); });
}

bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool wait_for_file(const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!file_exists(path)) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string read_line() {
  std::string line;
  char c;
  for (;;) {
    const ssize_t n = ::read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return line;
    line += c;
  }
}

std::string modes() {
  struct termios t {};
  if (tcgetattr(0, &t) != 0) return "no terminal";
  std::string out = (t.c_lflag & ICANON) ? "icanon" : "-";
  out += (t.c_lflag & ECHO) ? " echo" : " -";
  out += (t.c_lflag & ISIG) ? " isig" : " -";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tunecut;
  start_console();
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const std::string value = step.size() > 2 ? unescape(step.substr(2)) : "";
    switch (step[0]) {
      case 't':
        print_text(value);
        break;
      case 'l':
        print_line(value);
        break;
      case 'i':
      case 'I':
        print_integer(std::stoi(value), IntegerWidth::bits32, step[0] == 'I');
        break;
      case 'c':
        clear_screen();
        break;
      case 'k':
        wait_for_key();
        break;
      case 's':
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        break;
      case 'x':
        hand_over_machine();
        run_shell(value);
        take_machine_back();
        break;
      case 'm':
        print_line(modes());
        break;
      case 'w':
        if (!wait_for_file(value)) return 3;
        break;
      case 'r':
        print_text("[" + read_line() + "]");
        break;
      case 'e':
        print_text(file_exists(value) ? "+" : "-");
        break;
      default:
        return 2;
    }
  }
  end_console();
  return 0;
}
