// One line of the batch language read into a command: its conditions, its command word and
// what the command needs. Pure text work; nothing is looked up or run here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batchsh/redirection.h"

namespace tunecut::batchsh {

enum class CommandKind {
  nothing,     // an empty line
  label,       // ":name": does nothing by itself
  rem,         // a remark: nothing of the rest is read
  echo_text,   // "echo TEXT": writes TEXT as one line
  echo_state,  // "echo" alone: tells whether echo is on
  echo_on,
  echo_off,
  go_to,  // "goto LABEL"
  del,    // "del NAME" (also "erase")
  exit,   // "exit" or "exit N"
  run,    // a program or a batch file with its arguments
  error,  // a line that the language cannot read; text holds the message
};

enum class ConditionKind { errorlevel, exist, equal };

struct Condition {
  ConditionKind kind = ConditionKind::errorlevel;
  bool negated = false;  // "if not ..."
  int level = 0;         // errorlevel: true when the last status is level or more
  std::string name;      // exist: the file name
  std::string left;      // equal: the two texts, compared byte by byte
  std::string right;
};

struct Command {
  CommandKind kind = CommandKind::nothing;
  std::vector<Condition> conditions;  // "if" prefixes; all must hold for the command to run
  std::string text;                   // echo text, label, goto label, del name, error message
  std::vector<std::string> words;     // run: the name, then the arguments (none empty)
  std::optional<int> exit_status;     // exit: the number given, 0 to 255
  std::optional<Redirection> output;
};

// Reads one command line (after substitution): redirection, "if" prefixes, command word.
// Never fails: a line it cannot read gives a Command of kind error with the message.
Command parse_command(std::string_view text);

struct BatchLine {
  bool quiet = false;  // the line began with "@": it is not shown when echo is on
  std::string shown;   // the line as echo on shows it (substituted, without "@")
  Command command;
};

// Reads one line as typed or from a batch file: the leading blanks and "@" first, then a
// label line as it stands, else the substitution of args (for a batch file; nullptr for a
// typed line, which is not substituted) and parse_command.
BatchLine read_line(std::string_view raw, const std::vector<std::string>* args);

}  // namespace tunecut::batchsh
