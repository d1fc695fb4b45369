// Reading lines of the batch language: one table of lines and what they read as.
#include "batchsh/command_parse.h"

#include <gtest/gtest.h>

namespace tunecut::batchsh {
namespace {

// A Command in one line of text, so that a whole reading compares at once.
std::string describe(const Command& c) {
  std::string s;
  for (const auto& cond : c.conditions) {
    s += "if ";
    if (cond.negated) s += "not ";
    switch (cond.kind) {
      case ConditionKind::errorlevel:
        s += "errorlevel " + std::to_string(cond.level);
        break;
      case ConditionKind::exist:
        s += "exist [" + cond.name + "]";
        break;
      case ConditionKind::equal:
        s += "[" + cond.left + "]==[" + cond.right + "]";
        break;
    }
    s += ": ";
  }
  switch (c.kind) {
    case CommandKind::nothing:
      s += "nothing";
      break;
    case CommandKind::label:
      s += "label [" + c.text + "]";
      break;
    case CommandKind::rem:
      s += "rem";
      break;
    case CommandKind::echo_text:
      s += "echo [" + c.text + "]";
      break;
    case CommandKind::echo_state:
      s += "echo state";
      break;
    case CommandKind::echo_on:
      s += "echo on";
      break;
    case CommandKind::echo_off:
      s += "echo off";
      break;
    case CommandKind::go_to:
      s += "goto [" + c.text + "]";
      break;
    case CommandKind::del:
      s += "del [" + c.text + "]";
      break;
    case CommandKind::exit:
      s += "exit";
      if (c.exit_status) s += " " + std::to_string(*c.exit_status);
      break;
    case CommandKind::run:
      s += "run";
      for (const auto& w : c.words) s += " [" + w + "]";
      break;
    case CommandKind::error:
      s += "error: " + c.text;
      break;
  }
  if (c.output) {
    s += c.output->mode == OutputMode::append ? " >>[" : " >[";
    s += c.output->name + "]";
  }
  return s;
}

const std::vector<std::string> track_args = {"$$$TMP$$.bat", "TRACK005.wav", "005", "4"};

TEST(ReadLine, TrackScriptLines) {
  struct Case {
    std::string raw;
    bool quiet;
    std::string command;
  };
  // The eight lines of the track script with the arguments of '$$$TMP$$.bat TRACK005.wav
  // 005 4': the blanks before ">>" do not reach the echo text, and the six empty
  // arguments leave four words for the extractor.
  const Case cases[] = {
      {"@echo off", true, "echo off"},
      {"Echo Reading Track %2 >>tunecut.log", false, "echo [Reading Track 005] >>[tunecut.log]"},
      {"cdclip.exe %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9", false,
       "run [cdclip.exe] [TRACK005.wav] [/track=005] [/wav] [/speed=4]"},
      {"if errorlevel 1 goto error", false, "if errorlevel 1: goto [error]"},
      {" goto end", false, "goto [end]"},
      {":error", false, "label [error]"},
      {"echo Error on command CDCLIP %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9 >>tunecut.log",
       false,
       "echo [Error on command CDCLIP TRACK005.wav /track=005 /wav /speed=4] >>[tunecut.log]"},
      {":end", false, "label [end]"},
  };
  for (const auto& c : cases) {
    BatchLine line = read_line(c.raw, &track_args);
    EXPECT_EQ(line.quiet, c.quiet) << "raw=" << c.raw;
    EXPECT_EQ(describe(line.command), c.command) << "raw=" << c.raw;
  }
}

TEST(ReadLine, PrefixLabelsAndSubstitution) {
  struct Case {
    std::string raw;
    bool quiet;
    std::string shown;
    std::string command;
  };
  const Case cases[] = {
      {"  @  ECHO ON", true, "ECHO ON", "echo on"},
      {"@@echo %1", true, "echo TRACK005.wav", "echo [TRACK005.wav]"},
      {"\t:End  of it", false, ":End  of it", "label [End]"},
      // A label line is not substituted: "%1" is part of its name.
      {":a%1", false, ":a%1", "label [a%1]"},
      {"echo 100%% %9.", false, "echo 100% .", "echo [100% .]"},
      // A substituted argument is read as line text, as on DOS.
      {"%2", false, "005", "run [005]"},
      {"", false, "", "nothing"},
      {"   ", false, "", "nothing"},
  };
  for (const auto& c : cases) {
    BatchLine line = read_line(c.raw, &track_args);
    EXPECT_EQ(line.quiet, c.quiet) << "raw=" << c.raw;
    EXPECT_EQ(line.shown, c.shown) << "raw=" << c.raw;
    EXPECT_EQ(describe(line.command), c.command) << "raw=" << c.raw;
  }
  // A typed line is not substituted.
  EXPECT_EQ(describe(read_line("echo %1%%", nullptr).command), "echo [%1%%]");
}

TEST(ParseCommand, Table) {
  struct Case {
    std::string text;
    std::string command;
  };
  const Case cases[] = {
      // echo: the text starts after the command word and one blank; on/off/state.
      {"echo  two  blanks", "echo [ two  blanks]"},
      {"ECHO off ", "echo off"},
      {"echo On", "echo on"},
      {"echo", "echo state"},
      {"echo   ", "echo state"},
      {"echo offside", "echo [offside]"},
      {"echo>out.txt", "echo state >[out.txt]"},
      {"echo a >f b", "echo [a b] >[f]"},
      {"echo a > f   ", "echo [a] >[f]"},
      {"echo a >f >>g", "echo [a] >>[g]"},
      {"echo\ta\t>>log", "echo [a] >>[log]"},
      // goto and labels
      {"GoTo End", "goto [End]"},
      {"goto :end now", "goto [end]"},
      {"goto", "goto []"},
      // if: forms, not, nesting, blanks around ==, case of the words
      {"IF NOT ERRORLEVEL 2 echo low", "if not errorlevel 2: echo [low]"},
      {"if errorlevel 0300 exit", "if errorlevel 300: exit"},
      {"if errorlevel 99999999999 exit", "if errorlevel 1000: exit"},
      {"if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT", "if exist [$$$TMP$$.BAT]: del [$$$TMP$$.BAT]"},
      {"if not exist a.txt if a==a echo x", "if not exist [a.txt]: if [a]==[a]: echo [x]"},
      {"if abc == abc  echo same", "if [abc]==[abc]: echo [same]"},
      {"if not==not echo y", "if [not]==[not]: echo [y]"},
      {"if \"\"==\"\" echo empty", "if [\"\"]==[\"\"]: echo [empty]"},
      {"if exist x echo y >>z", "if exist [x]: echo [y] >>[z]"},
      {"if a==a rem | anything", "error: Pipes are not supported"},
      {"if a==a rem text", "if [a]==[a]: rem"},
      // if: syntax errors
      {"if errorlevel echo x", "error: Syntax error"},
      {"if errorlevel 1", "error: Syntax error"},
      {"if errorlevel 1x goto a", "error: Syntax error"},
      {"if exist", "error: Syntax error"},
      {"if ==abc echo x", "error: Syntax error"},
      // Blanks after "==" are skipped, as on DOS: the right side is the next word.
      {"if abc== echo x", "if [abc]==[echo]: run [x]"},
      {"if a b==c echo x", "error: Syntax error"},
      {"if", "error: Syntax error"},
      {"if not", "error: Syntax error"},
      {"if exist *.bat echo x", "error: Wildcards are not supported"},
      // rem: nothing after the word is read
      {"rem echo a | b > c", "rem"},
      {"REM", "rem"},
      // del / erase
      {"del $$$tmp$$.bat", "del [$$$tmp$$.bat]"},
      {"ERASE sub/x.txt", "del [sub/x.txt]"},
      {"del", "error: Required parameter missing"},
      {"del a b", "error: Too many parameters"},
      {"del *.*", "error: Wildcards are not supported"},
      // exit
      {"exit", "exit"},
      {"EXIT 3", "exit 3"},
      {"exit 256", "error: Exit status must be a number from 0 to 255"},
      {"exit x", "error: Exit status must be a number from 0 to 255"},
      // programs: words split at blanks and tabs; "=" "," ";" are part of a word
      {"cdclip.exe  a\t/track=005,x;y  ", "run [cdclip.exe] [a] [/track=005,x;y]"},
      {"prog >out a", "run [prog] [a] >[out]"},
      {"echo.", "run [echo.]"},
      // what the language does not know
      {"echo a | more", "error: Pipes are not supported"},
      {"sort < in", "error: Input redirection is not supported"},
      {"echo a >", "error: Missing file name after >"},
      {"echo a >> ", "error: Missing file name after >"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(parse_command(c.text)), c.command) << "text=" << c.text;
  }
}

}  // namespace
}  // namespace tunecut::batchsh
