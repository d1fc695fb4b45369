// batchsh: "batchsh /C LINE" carries out LINE; "batchsh" alone carries out the lines of
// standard input until "exit" or the end of input. Exits with the last exit status.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/sys/ascii_case.h"
#include "base/sys/cache_folder.h"
#include "base/sys/retry.h"
#include "batchsh/blanks_and_words.h"
#include "batchsh/interpreter.h"
#include "batchsh/line_reader.h"
#include "batchsh/listing_cache.h"

using namespace tunecut::batchsh;

namespace {

// The search path when the environment has none, as the C library's exec functions use.
constexpr const char* default_path = "/bin:/usr/bin";

// Ends like a program stopped by the user, so that whoever started the interpreter sees
// the stop too: by SIGINT when the interpreter was started with SIGINT in force.
int end_as_stopped(int status) {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler == SIG_DFL) {
    ::raise(SIGINT);
  }
  return status;
}

// The prompt when a user types the lines: the current directory and ">".
void show_prompt() {
  char dir[4096];
  std::string prompt = ::getcwd(dir, sizeof dir) ? dir : "";
  prompt += '>';
  standard_output().write(prompt);
}

int run_standard_input(Interpreter& shell) {
  LineReader reader([](char* bytes, std::size_t size) {
    return tunecut::sys::retry_on_eintr([&] { return ::read(0, bytes, size); });
  });
  bool typing = ::isatty(0) == 1;
  std::string line;
  for (;;) {
    if (typing && shell.echo_on()) show_prompt();
    if (!reader.next(line)) break;
    shell.run_typed_line(line);
    if (shell.exit_requested()) break;
  }
  return shell.status();
}

bool is_command_switch(const char* arg) { return tunecut::sys::equal_ignoring_case(arg, "/C"); }

}  // namespace

int main(int argc, char** argv) {
  auto host = make_posix_shell_file_system();
  // The listings of PATH's directories are kept in the user's cache between runs.
  CachingShellFileSystem files(
      *host, tunecut::sys::user_cache_folder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"),
                                             "batchsh"));
  auto programs = make_posix_program_runner();
  const char* path = std::getenv("PATH");
  Interpreter shell(
      {files, *programs, standard_output(), standard_error(), path ? path : default_path});
  if (argc == 1) return run_standard_input(shell);
  if (!is_command_switch(argv[1])) {
    standard_error().write("Usage: batchsh [/C line]\r\n");
    return 2;
  }
  // The words after /C are one command line, as DOS passes its command tail.
  std::string line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += ' ';
    line += argv[i];
  }
  shell.run_last_line(line);
  if (shell.stopped_by_user()) return end_as_stopped(shell.status());
  return shell.status();
}
