// Reading a line of the batch language into a Command.
#include "batchsh/command_parse.h"

#include "base/sys/ascii_case.h"
#include "batchsh/batch_file.h"
#include "batchsh/blanks_and_words.h"
#include "batchsh/substitution.h"

namespace tunecut::batchsh {
namespace {

// Turns one line of text into a Command, or into one of kind error that holds a message. read_line
// strips the "@" prefix, sets label lines apart and substitutes arguments; parse_command then
// takes the redirection off the whole line, peels "if" prefixes one by one with read_condition and
// leaves the rest to parse_simple. The steps pass views into the text being read, so what a
// Command keeps is copied into strings.
constexpr std::string_view syntax_error = "Syntax error";
constexpr int level_cap = 1000;  // no status reaches it; larger levels read as this

Command error_command(std::string_view message) {
  Command c;
  c.kind = CommandKind::error;
  c.text = std::string(message);
  return c;
}

// An empty word means that only blanks were left, so no element of the result is empty.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  for (;;) {
    std::string_view word = first_word(text);
    if (word.empty()) return words;
    words.emplace_back(word);
    text = after_first_word(text);
  }
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool is_number(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only, as is_number checks. The cap is tested after each digit, so value cannot
// overflow: 99999999999 stops at the fourth digit, when 9999 passes the cap, and reads as 1000.
// Leading zeros do no harm: 0300 is 300.
int read_level(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value >= level_cap) return level_cap;
  }
  return value;
}

// Reads one "if" condition from text, which starts after the word "if". Gives the rest of
// the line (the command that the condition guards) or nullopt for a syntax error.
std::optional<std::string_view> read_condition(std::string_view text, Condition& condition) {
  text = trim_leading_blanks(text);
  // Whole words are compared, so "not==not" is no negation and goes on to the "==" form below.
  if (sys::equal_ignoring_case(first_word(text), "not")) {
    condition.negated = true;
    text = after_first_word(text);
  }
  std::string_view word = first_word(text);
  if (sys::equal_ignoring_case(word, "errorlevel")) {
    text = after_first_word(text);
    std::string_view level = first_word(text);
    if (!is_number(level)) return std::nullopt;
    condition.kind = ConditionKind::errorlevel;
    condition.level = read_level(level);
    text = after_first_word(text);
  } else if (sys::equal_ignoring_case(word, "exist")) {
    text = after_first_word(text);
    std::string_view name = first_word(text);
    if (name.empty()) return std::nullopt;
    condition.kind = ConditionKind::exist;
    condition.name = std::string(name);
    text = after_first_word(text);
  } else {
    // The left side is all that stands before the first "==", the right side the next word after
    // it. "abc== echo x" therefore compares "abc" with "echo" and guards the command "x".
    std::size_t equals_at = text.find("==");
    if (equals_at == std::string_view::npos) return std::nullopt;
    std::string_view left = trim_trailing_blanks(text.substr(0, equals_at));
    std::string_view rest = text.substr(equals_at + 2);
    std::string_view right = first_word(rest);
    // A blank inside the left side means more than one word, as in "a b==c", and is a syntax
    // error.
    if (left.empty() || right.empty() || left.find_first_of(" \t") != std::string_view::npos) {
      return std::nullopt;
    }
    condition.kind = ConditionKind::equal;
    condition.left = std::string(left);
    condition.right = std::string(right);
    text = after_first_word(rest);
  }
  // A condition must guard something: "if errorlevel 1" alone is a syntax error.
  if (text.empty()) return std::nullopt;
  return text;
}

Command parse_echo(std::string_view rest) {
  Command c;
  // The trimmed copy only decides which form of echo this is; "off " still turns echo off.
  std::string_view trimmed = trim_trailing_blanks(trim_leading_blanks(rest));
  if (trimmed.empty()) {
    c.kind = CommandKind::echo_state;
  } else if (sys::equal_ignoring_case(trimmed, "on")) {
    c.kind = CommandKind::echo_on;
  } else if (sys::equal_ignoring_case(trimmed, "off")) {
    c.kind = CommandKind::echo_off;
  } else {
    c.kind = CommandKind::echo_text;
    // Takes rest, not trimmed, so that extra blanks survive: "echo  two  blanks" keeps one blank
    // before "two".
    c.text = std::string(rest);
  }
  return c;
}

// The command after its conditions: text starts with the command word.
Command parse_simple(std::string_view text) {
  std::string_view word = first_word(text);
  // Cutting by the length of the word is right only because text has no leading blanks; the
  // callers see to that.
  std::string_view after = text.substr(word.size());
  if (sys::equal_ignoring_case(word, "echo")) {
    // The text starts after the command word and the one blank that ends it.
    if (!after.empty()) after.remove_prefix(1);
    return parse_echo(after);
  }
  Command c;
  if (sys::equal_ignoring_case(word, "goto")) {
    std::string_view label = first_word(after);
    // One colon is dropped, so "goto :end" and "goto end" name the same label. Words after the
    // label are ignored, and a bare "goto" gives an empty label, which find_label never finds.
    if (!label.empty() && label.front() == ':') label.remove_prefix(1);
    c.kind = CommandKind::go_to;
    c.text = std::string(label);
    return c;
  }
  std::vector<std::string> args = split_words(after);
  if (sys::equal_ignoring_case(word, "del") || sys::equal_ignoring_case(word, "erase")) {
    if (args.empty()) return error_command("Required parameter missing");
    if (args.size() > 1) return error_command("Too many parameters");
    if (has_wildcard(args[0])) return error_command("Wildcards are not supported");
    c.kind = CommandKind::del;
    c.text = args[0];
    return c;
  }
  if (sys::equal_ignoring_case(word, "exit")) {
    if (args.size() > 1) return error_command("Too many parameters");
    if (args.size() == 1) {
      // read_level stops at 1000, which is still above 255, so a number of any length is refused
      // here without overflow.
      if (!is_number(args[0]) || read_level(args[0]) > 255) {
        return error_command("Exit status must be a number from 0 to 255");
      }
      c.exit_status = read_level(args[0]);
    }
    c.kind = CommandKind::exit;
    return c;
  }
  if (word.empty()) return c;  // only blanks were left: nothing to do
  c.kind = CommandKind::run;
  c.words.emplace_back(word);
  for (auto& a : args) c.words.push_back(std::move(a));
  return c;
}

bool is_rem(std::string_view text) { return sys::equal_ignoring_case(first_word(text), "rem"); }

}  // namespace

Command parse_command(std::string_view text) {
  text = trim_leading_blanks(text);
  Command empty;
  if (text.empty()) return empty;
  // Must come before split_redirection: in "rem echo a | b > c" the pipe and the ">" belong to the
  // remark and must not be read.
  if (is_rem(text)) {
    empty.kind = CommandKind::rem;
    return empty;
  }
  // Done on the whole line before the conditions are read, so in "if exist x echo y >>z" the
  // output belongs to the guarded echo.
  RedirectionSplit split = split_redirection(text);
  if (!split.error.empty()) return error_command(split.error);
  std::string_view rest = trim_leading_blanks(split.text);
  std::vector<Condition> conditions;
  while (sys::equal_ignoring_case(first_word(rest), "if")) {
    Condition condition;
    // Skips the two letters of "if". rest starts right at that word each time round, since
    // read_condition returns its remainder with the leading blanks gone.
    auto guarded = read_condition(rest.substr(2), condition);
    if (!guarded) return error_command(syntax_error);
    if (condition.kind == ConditionKind::exist && has_wildcard(condition.name)) {
      return error_command("Wildcards are not supported");
    }
    conditions.push_back(std::move(condition));
    rest = *guarded;
  }
  // A remark behind "if" is found only after the redirection split, so "if a==a rem | anything" is
  // still an error, unlike a line that starts with "rem".
  if (is_rem(rest)) {
    empty.kind = CommandKind::rem;
    empty.conditions = std::move(conditions);
    return empty;
  }
  Command c = parse_simple(rest);
  // An error goes back without its conditions, so nothing in the Command ties the message to
  // whether they hold.
  if (c.kind == CommandKind::error) return c;
  c.conditions = std::move(conditions);
  c.output = std::move(split.output);
  return c;
}

BatchLine read_line(std::string_view raw, const std::vector<std::string>* args) {
  BatchLine line;
  std::string_view text = trim_leading_blanks(raw);
  while (!text.empty() && text.front() == '@') {
    line.quiet = true;
    text = trim_leading_blanks(text.substr(1));
  }
  // Tested before substitution, so ":a%1" defines the label "a%1" whatever the arguments are.
  if (auto label = label_name(text)) {
    line.shown = std::string(text);
    line.command.kind = CommandKind::label;
    line.command.text = std::string(*label);
    return line;
  }
  // The command is parsed from the substituted text, so an argument can supply the command word
  // itself: with "005" as second argument, the line "%2" runs "005".
  line.shown = args ? substitute_arguments(text, *args) : std::string(text);
  line.command = parse_command(line.shown);
  return line;
}

}  // namespace tunecut::batchsh
