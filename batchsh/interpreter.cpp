// Carrying out lines and batch files.
#include "batchsh/interpreter.h"

#include <cstring>

#include "batchsh/batch_file.h"
#include "batchsh/command_search.h"
#include "batchsh/name_lookup.h"

namespace tunecut::batchsh {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::size_t batch_arguments = 10;  // %0 to %9

std::string line_of(std::string_view text) {
  std::string line(text);
  line += line_end;
  return line;
}

}  // namespace

Interpreter::Interpreter(const InterpreterSetup& setup)
    : files_(setup.files),
      programs_(setup.programs),
      out_(setup.out),
      err_(setup.err),
      path_list_(setup.path_list) {}

void Interpreter::run_typed_line(std::string_view line) {
  stopped_by_user_ = false;
  execute(read_line(line, nullptr).command, nullptr);
}

void Interpreter::run_last_line(std::string_view line) {
  last_line_ = true;
  run_typed_line(line);
  last_line_ = false;
}

void Interpreter::report(std::string_view message, int status) {
  err_.write(line_of(message));
  status_ = status;
}

bool Interpreter::holds(const Condition& c) {
  bool result = false;
  switch (c.kind) {
    case ConditionKind::errorlevel:
      result = status_ >= c.level;
      break;
    case ConditionKind::exist:
      result = find_entry(files_, c.name, Wanted::any_file).has_value();
      break;
    case ConditionKind::equal:
      result = c.left == c.right;
      break;
  }
  return result != c.negated;
}

std::unique_ptr<Output> Interpreter::open_redirection(const Redirection& r) {
  // A file whose name differs only in case is the same file, as on DOS.
  std::string path = find_entry(files_, r.name, Wanted::any_file).value_or(r.name);
  auto output = files_.open_output(path, r.mode);
  if (!output) report("File creation error", status_failed);
  return output;
}

void Interpreter::execute(const Command& command, Batch* batch) {
  for (const auto& condition : command.conditions) {
    if (!holds(condition)) return;
  }
  switch (command.kind) {
    case CommandKind::nothing:
    case CommandKind::label:
    case CommandKind::rem:
      return;
    case CommandKind::echo_on:
      echo_on_ = true;
      return;
    case CommandKind::echo_off:
      echo_on_ = false;
      return;
    case CommandKind::echo_state:
      write_echo(command, echo_on_ ? "ECHO is on" : "ECHO is off");
      return;
    case CommandKind::echo_text:
      write_echo(command, command.text);
      return;
    case CommandKind::go_to: {
      if (batch == nullptr) return;  // outside a batch file there is nowhere to go
      auto at = find_label(batch->lines, command.text);
      if (!at) {
        report("Label not found", status_failed);
        batch->ended = true;
        return;
      }
      batch->next = *at + 1;
      return;
    }
    case CommandKind::del:
      delete_entries(command.text);
      return;
    case CommandKind::exit:
      if (command.exit_status) status_ = *command.exit_status;
      exit_requested_ = true;
      if (batch) batch->ended = true;
      return;
    case CommandKind::run:
      run_word(command, batch);
      return;
    case CommandKind::error:
      report(command.text, status_failed);
      return;
  }
}

void Interpreter::write_echo(const Command& command, std::string_view text) {
  std::unique_ptr<Output> file;
  if (command.output) {
    file = open_redirection(*command.output);
    if (!file) return;
  }
  Output& target = file ? *file : out_;
  if (!target.write(line_of(text)) && file) report("Write failure", status_failed);
}

void Interpreter::delete_entries(const std::string& name) {
  std::vector<std::string> paths = find_all_entries(files_, name);
  if (paths.empty()) {
    report("File not found", status_failed);
    return;
  }
  // DOS names one file where the host may hold several that differ only in case: all go.
  for (const auto& path : paths) {
    if (!files_.remove_file(path)) report("Access denied", status_failed);
  }
}

void Interpreter::run_word(const Command& command, Batch* batch) {
  const std::string& word = command.words.front();
  CommandTarget target = find_command(files_, word, path_list_);
  if (target.kind == CommandTarget::none) {
    report("Bad command or file name", status_not_found);
    return;
  }
  if (target.kind == CommandTarget::ambiguous) {
    // Another spelling beside the batch file may have been put there by someone else:
    // neither runs.
    report(word + ": more than one file answers to this name", status_cannot_run);
    return;
  }
  if (target.kind == CommandTarget::batch_file) {
    start_batch(target.path, command.words, batch);
    return;
  }
  std::unique_ptr<Output> file;
  if (command.output) {
    file = open_redirection(*command.output);
    if (!file) return;
  }
  Finish finish = (last_line_ && batch == nullptr) ? Finish::last_command : Finish::wait;
  ProgramOutcome outcome = programs_.run_program(target.path, command.words, file.get(), finish);
  if (!outcome.started) {
    report(word + ": " + std::strerror(outcome.start_error), status_cannot_run);
    return;
  }
  status_ = outcome.status;
  // A program stopped by the user failed: its status (128 + the signal) stands as the
  // errorlevel and the batch file goes on, so the track script logs the stopped track as
  // failed instead of leaving it looking copied. The interpreter ends by the same stop
  // once the batch is done.
  if (outcome.stopped_by_user) stopped_by_user_ = true;
}

void Interpreter::start_batch(const std::string& path, const std::vector<std::string>& words,
                              Batch* batch) {
  auto bytes = files_.read_file(path);
  if (!bytes) {
    report("Batch file missing", status_failed);
    if (batch) batch->ended = true;
    return;
  }
  Batch next;
  next.lines = split_batch_lines(*bytes);
  next.args.assign(words.begin(), words.begin() + std::min(words.size(), batch_arguments));
  if (batch) {
    // A batch file named in a batch file takes its place, as on DOS: the first one does
    // not go on afterwards.
    *batch = std::move(next);
    return;
  }
  run_batch(std::move(next));
}

void Interpreter::run_batch(Batch batch) {
  while (!batch.ended && batch.next < batch.lines.size()) {
    BatchLine line = read_line(batch.lines[batch.next], &batch.args);
    ++batch.next;
    CommandKind kind = line.command.kind;
    if (echo_on_ && !line.quiet && kind != CommandKind::label && kind != CommandKind::nothing) {
      out_.write(line_of(line.shown));
    }
    execute(line.command, &batch);
  }
}

}  // namespace tunecut::batchsh
