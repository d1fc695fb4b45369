// Fuzzes the batch line reader: line splitting, substitution, redirection, "if" and "goto"
// reading, without running anything. The first input line gives the arguments %0 to %9;
// the rest is read as a batch file. Checks what every reading must keep to.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/sys/ascii_case.h"
#include "batchsh/batch_file.h"
#include "batchsh/blanks_and_words.h"
#include "batchsh/command_parse.h"
#include "batchsh/substitution.h"

using namespace tunecut::batchsh;

namespace {

// Aborting is how a broken rule reaches the fuzzer as a crash; unlike assert, the check stays in
// place when NDEBUG is defined.
void require(bool ok) {
  if (!ok) std::abort();
}

// `chars` is a set, not a substring: one match is enough, and empty text has none.
bool has_any(std::string_view text, std::string_view chars) {
  return text.find_first_of(chars) != std::string_view::npos;
}

// A word handed to a program or named as a file: never empty, no blank, no redirection.
void check_word(std::string_view word) {
  require(!word.empty());
  require(!has_any(word, " \t"));
  require(!has_any(word, "<>|"));
}

// `line` is the text as read_line shows it, not the raw line, so the test for > below applies to
// what the reader reports.
void check_command(const Command& c, std::string_view line) {
  // An error must bring a message and leave no condition or output behind; the rules for the other
  // kinds do not apply to it.
  if (c.kind == CommandKind::error) {
    require(!c.text.empty());
    require(c.conditions.empty() && !c.output);
    return;
  }
  // This holds one way only: a line with > may still have no output.
  if (!has_any(line, ">")) require(!c.output);
  if (c.output) check_word(c.output->name);
  for (const auto& cond : c.conditions) {
    switch (cond.kind) {
      case ConditionKind::errorlevel:
        require(cond.level >= 0 && cond.level <= 1000);
        break;
      case ConditionKind::exist:
        check_word(cond.name);
        require(!has_any(cond.name, "*?"));
        break;
      case ConditionKind::equal:
        // The left side is held to less than the right: it may contain <, > or |, which check_word
        // refuses.
        require(!cond.left.empty() && !has_any(cond.left, " \t"));
        check_word(cond.right);
        break;
    }
  }
  switch (c.kind) {
    case CommandKind::run:
      require(!c.words.empty());
      for (const auto& w : c.words) check_word(w);
      break;
    case CommandKind::echo_text:
      require(!has_any(c.text, "<>|"));
      // The text may keep its leading blanks, but blanks alone must not be read as text to echo.
      require(!trim_leading_blanks(c.text).empty());
      break;
    case CommandKind::go_to:
      // check_word is not used here because an empty label name is let through.
      require(!has_any(c.text, " \t<>|"));
      break;
    case CommandKind::del:
      check_word(c.text);
      require(!has_any(c.text, "*?"));
      break;
    case CommandKind::exit:
      if (c.exit_status) require(*c.exit_status >= 0 && *c.exit_status <= 255);
      break;
    default:
      break;
  }
  if (c.kind != CommandKind::run) require(c.words.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a newline the whole input becomes the argument line and the batch file is empty.
  std::size_t first_end = input.find('\n');
  std::string_view arg_line = input.substr(0, first_end);
  std::string_view file =
      first_end == std::string_view::npos ? std::string_view{} : input.substr(first_end + 1);

  std::vector<std::string> args;
  for (std::string_view rest = arg_line; args.size() < 10;) {
    std::string_view word = first_word(rest);
    if (word.empty()) break;
    args.emplace_back(word);
    rest = after_first_word(rest);
  }

  std::vector<std::string> lines = split_batch_lines(file);
  std::size_t line_ends = 0;
  for (char c : file) line_ends += c == '\n';
  // Two newlines allow at most three lines; fewer are accepted.
  require(lines.size() <= line_ends + 1);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& raw = lines[i];
    require(raw.find('\n') == std::string::npos);
    // Only a final carriage return is ruled out; one inside the line may stay.
    require(raw.empty() || raw.back() != '\r');
    require(raw.find('\x1a') == std::string::npos);

    BatchLine line = read_line(raw, &args);
    check_command(line.command, line.shown);
    // Reading is the same every time, and a line without % is not changed by substitution.
    BatchLine again = read_line(raw, &args);
    require(again.shown == line.shown && again.command.kind == line.command.kind &&
            again.command.words == line.command.words && again.command.text == line.command.text);
    if (raw.find('%') == std::string::npos) require(substitute_arguments(raw, args) == raw);
    if (line.quiet) require(raw.find('@') != std::string::npos);

    if (line.command.kind == CommandKind::label) {
      auto at = find_label(lines, line.command.text);
      if (line.command.text.empty()) {
        require(!at);
      } else {
        // With duplicate labels the search may give an earlier line: from a label at index 5, a
        // result of 2 passes, but 7 aborts.
        require(at && *at <= i);
        auto name = label_name(lines[*at]);
        require(name && tunecut::sys::equal_ignoring_case(*name, line.command.text));
      }
    }
    // A goto whose label is not found is accepted; only a label that is found must match by name,
    // ignoring case.
    if (line.command.kind == CommandKind::go_to) {
      if (auto at = find_label(lines, line.command.text)) {
        auto name = label_name(lines[*at]);
        require(name && tunecut::sys::equal_ignoring_case(*name, line.command.text));
      }
    }
  }
  return 0;
}
