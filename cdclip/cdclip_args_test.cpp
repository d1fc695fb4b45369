// The extractor's command line: track and speed texts, switches in any case and order,
// blanks and empty arguments, the requests for the usage and the version, and what is
// refused.
#include "cdclip/cdclip_args.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

// Checks the two number readers and the whole command-line reader through tables of input and
// expected result. The number tests compare optionals directly, so a refusal is simply an empty
// one. The command-line tests go through the helper read and look at the three parts of the
// outcome: args for an accepted command, request for usage or version, and the exact error text
// for a refusal. No test depends on another or touches a drive or a file.
TEST(ReadTrackText, AcceptsOnlyWholeNumbersFrom0To99) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"1", 1},
      {"005", 5},
      {"99", 99},
      {"0000000012", 12},
      {"0", 0},
      {"000", 0},
      {"100", std::nullopt},
      {"234", std::nullopt},
      {"2.5", std::nullopt},
      {"1E+07", std::nullopt},
      {"+5", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"5a", std::nullopt},
      {" 5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, track] : cases) EXPECT_EQ(read_track_text(text), track) << text;
}

TEST(ReadSpeedText, AcceptsWholeNumbersFrom1) {
  // 9999 and 10000 stand on either side of max_speed, and '0' just below the least speed. '04'
  // shows that leading zeros do not change the value.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"4", 4},
      {"04", 4},
      {"52", 52},
      {"9999", 9999},
      {"0", std::nullopt},
      {"10000", std::nullopt},
      {"4.0", std::nullopt},
      {"-4", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
  };
  // The text is printed on a failure, since the line number is the same for every row.
  for (const auto& [text, speed] : cases) EXPECT_EQ(read_speed_text(text), speed) << text;
}

// Lets a test pass a braced list, which a span parameter would not take directly in C++20. The
// span is used only during the call, and the outcome owns its strings, so a temporary vector is
// enough.
ArgsOutcome read(const std::vector<std::string>& arguments) { return read_cdclip_args(arguments); }

TEST(ReadCdclipArgs, ReadsTheToolsCallWithItsSixEmptyArguments) {
  const ArgsOutcome got =
      read({"TRACK005.wav", "/track=005", "/wav", "/speed=4", "", "", "", "", "", ""});
  // ASSERT stops the test here, because the lines below dereference args.
  ASSERT_TRUE(got.args) << got.error;
  EXPECT_EQ(got.args->wav_name, "TRACK005.wav");
  EXPECT_EQ(got.args->track, 5);
  EXPECT_EQ(got.args->speed, 4);
}

TEST(ReadCdclipArgs, TakesSwitchesInAnyCaseOrderAndSpacing) {
  // The same command in three shapes: blanks around a word, everything within one argument, and an
  // empty argument first. '08' and '0012' must give the same 8 and 12 as the plain forms.
  const std::vector<std::vector<std::string>> calls = {
      {"/TRACK=12", "  a.wav ", "/Speed=8"},
      {"a.wav /track=12 /WAV   /speed=8      "},
      {"", "/SPEED=08", "/wav", "a.wav", "/Track=0012"},
  };
  for (const auto& call : calls) {
    const ArgsOutcome got = read(call);
    ASSERT_TRUE(got.args) << got.error;
    EXPECT_EQ(got.args->wav_name, "a.wav");
    EXPECT_EQ(got.args->track, 12);
    EXPECT_EQ(got.args->speed, 8);
  }
  const ArgsOutcome without_speed = read({"b.wav", "/track=1"});
  ASSERT_TRUE(without_speed.args);
  // With no /speed the optional stays empty instead of holding 0, so a caller can tell that no
  // speed was asked for.
  EXPECT_FALSE(without_speed.args->speed);
}

TEST(ReadCdclipArgs, ReadsTheDiscListingAndTheLogCheck) {
  const ArgsOutcome toc = read({"/TOC", ""});
  ASSERT_TRUE(toc.args) << toc.error;
  EXPECT_EQ(toc.args->command, CdclipCommand::list_disc);
  // The file name comes before its switch here: the name is stored during the scan, and the
  // command is settled only after it.
  const ArgsOutcome check = read({"cdclip.log", "/CheckLog"});
  ASSERT_TRUE(check.args) << check.error;
  EXPECT_EQ(check.args->command, CdclipCommand::check_log);
  EXPECT_EQ(check.args->wav_name, "cdclip.log");
  // No switch asks for a copy; the command keeps its default value.
  EXPECT_EQ(read({"a.wav", "/track=1"}).args->command, CdclipCommand::copy);
}

TEST(ReadCdclipArgs, OffsetStandsAloneOrWithASpeed) {
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"/offset"}, {"/OFFSET", "", "/speed=8"}}) {
    const ArgsOutcome got = read(call);
    ASSERT_TRUE(got.args) << got.error;
    EXPECT_EQ(got.args->command, CdclipCommand::find_offset);
    // The first call has one argument and expects no speed; the second has three, counting the
    // empty one, and expects 8.
    EXPECT_EQ(got.args->speed, call.size() > 1 ? std::optional<int>(8) : std::nullopt);
  }
}

TEST(ReadCdclipArgs, AWordThatAsksForTheUsageOrTheVersionAsksForThatAlone) {
  // '--version --help' is one argument that splits into two words, and the first of them wins. In
  // the row with '  /? ' the request overrides a command that would be complete without it.
  const std::pair<std::vector<std::string>, ArgsRequest> cases[] = {
      {{"--help"}, ArgsRequest::usage},
      {{"-h"}, ArgsRequest::usage},
      {{"/?"}, ArgsRequest::usage},
      {{"a.wav", "/track=0", "  /? "}, ArgsRequest::usage},
      {{"--version"}, ArgsRequest::version},
      {{"--version --help"}, ArgsRequest::version},
      {{"-help", "/track=1"}, ArgsRequest::command},  // a file's name
      {{"a.wav", "/track=1"}, ArgsRequest::command},
  };
  for (const auto& [call, request] : cases) {
    const ArgsOutcome got = read(call);
    EXPECT_EQ(got.request, request) << call.front();
    // A usage or version request must leave args empty and still give no error, which sets it
    // apart from a refusal.
    EXPECT_EQ(got.args.has_value(), request == ArgsRequest::command) << call.front();
    EXPECT_EQ(got.error, "") << call.front();
  }
}

TEST(ReadCdclipArgs, RefusesWithOneLineSayingWhy) {
  // Several rows depend on the order of the checks. An empty call lacks both name and track, but
  // the name is asked for first. '/toc' with '/track=1' fails on the pair before a missing name
  // could matter, and a second '/offset' is caught while the words are still being scanned. '0100'
  // loses its leading zero and fails as 100, yet the message shows it as typed. The escape byte in
  // the '[2J' row must come out as '?'.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"a.wav", "/track=2.5"}, "track '2.5' is not a whole number from 0 to 99"},
      {{"a.wav", "/track=0100"}, "track '0100' is not a whole number from 0 to 99"},
      {{"a.wav", "/track=234"}, "track '234' is not a whole number from 0 to 99"},
      {{"a.wav", "/track=1E+07"}, "track '1E+07' is not a whole number from 0 to 99"},
      {{"a.wav", "/track="}, "track '' is not a whole number from 0 to 99"},
      {{"a.wav", "/track=1", "/speed=0"}, "speed '0' is not a whole number from 1 to 9999"},
      {{"a.wav", "/track=1", "/speed=fast"}, "speed 'fast' is not a whole number from 1 to 9999"},
      {{"a.wav"}, "no /track=N given"},
      {{"/track=1", "/wav"}, "no WAV file name given"},
      {{}, "no WAV file name given"},
      {{"a.wav", "b.wav", "/track=1"}, "more than one file name ('a.wav' and 'b.wav')"},
      {{"a.wav", "/track=1", "/track=2"}, "/track given twice"},
      {{"a.wav", "/track=1", "/mp3"}, "unknown switch '/mp3'"},
      {{"a.wav", "/track"}, "unknown switch '/track'"},
      {{"a.wav", "/wav=1", "/track=1"}, "unknown switch '/wav=1'"},
      {{"a.wav", "/track=\x1b[2J"}, "track '?[2J' is not a whole number from 0 to 99"},
      {{"/toc", "a.wav"}, "/toc takes no file name"},
      {{"/toc", "/track=1"}, "/toc takes no other switch"},
      {{"/checklog", "a.log", "/speed=4"}, "/checklog takes no other switch"},
      {{"/checklog"}, "no log file name given to /checklog"},
      {{"/toc", "/checklog", "a.log"}, "/toc and /checklog given together"},
      {{"/toc=1"}, "unknown switch '/toc=1'"},
      {{"/offset", "a.wav"}, "/offset reads no track into a file: give it alone, or with /speed=N"},
      {{"/offset", "/track=2"},
       "/offset reads no track into a file: give it alone, or with /speed=N"},
      {{"/offset", "/offset"}, "/offset given twice"},
      {{"/offset=1"}, "unknown switch '/offset=1'"},
      {{"/offset", "/toc"}, "/offset and /toc given together"},
  };
  for (const auto& [call, error] : cases) {
    const ArgsOutcome got = read(call);
    EXPECT_FALSE(got.args) << error;
    // The whole text is compared, so a change of wording in the reader needs the same change in
    // this table.
    EXPECT_EQ(got.error, error);
  }
}

}  // namespace
}  // namespace tunecut::cdclip
