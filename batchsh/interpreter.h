// The interpreter: carries out typed lines and the batch files they run, keeps the echo
// state and the last exit status, and reports what goes wrong on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batchsh/command_parse.h"
#include "batchsh/output.h"
#include "batchsh/program_runner.h"
#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

struct InterpreterSetup {
  ShellFileSystem& files;
  ProgramRunner& programs;
  Output& out;
  Output& err;
  std::string path_list;  // the value of PATH
};

// Exit statuses that the interpreter itself gives (a program's own status 0 to 255 passes
// through unchanged; signal N gives 128 + N).
inline constexpr int status_failed = 1;        // a batch-language error, a failed del or write
inline constexpr int status_cannot_run = 126;  // found, but it could not be started
inline constexpr int status_not_found = 127;   // "Bad command or file name"

class Interpreter {
 public:
  explicit Interpreter(const InterpreterSetup& setup);

  // Carries out one line as if it had been typed at the prompt: no substitution, and the
  // line itself is not shown. A batch file that it names runs to its end here.
  void run_typed_line(std::string_view line);
  // The same for the one line of "/C LINE", after which nothing is left to do: a program
  // that the line runs directly may take the interpreter's place.
  void run_last_line(std::string_view line);

  int status() const { return status_; }
  bool echo_on() const { return echo_on_; }
  bool exit_requested() const { return exit_requested_; }
  // The last line's batch file was ended because the user stopped a program; cleared by
  // the next typed line.
  bool stopped_by_user() const { return stopped_by_user_; }

 private:
  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> args;  // %0 to %9
    std::size_t next = 0;           // the index of the next line to carry out
    bool ended = false;
  };

  void execute(const Command& command, Batch* batch);
  bool holds(const Condition& condition);
  void run_word(const Command& command, Batch* batch);
  void start_batch(const std::string& path, const std::vector<std::string>& words, Batch* batch);
  void run_batch(Batch batch);
  void write_echo(const Command& command, std::string_view text);
  void delete_entries(const std::string& name);
  void report(std::string_view message, int status);
  std::unique_ptr<Output> open_redirection(const Redirection& r);

  ShellFileSystem& files_;
  ProgramRunner& programs_;
  Output& out_;
  Output& err_;
  std::string path_list_;
  int status_ = 0;
  bool echo_on_ = true;
  bool exit_requested_ = false;
  bool stopped_by_user_ = false;
  bool last_line_ = false;
};

}  // namespace tunecut::batchsh
