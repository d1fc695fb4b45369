// The values the settings take: switches, read offsets with their signs and bounds,
// seconds, HTTP addresses; everything else is no value.
#include "cdclip/setting_values.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

// Runs each reader over a table of texts and expected results, where nullopt or false marks a
// refusal. The tables put accepted values beside near misses: a bound and the number just past it,
// a doubled sign, a stray blank, a unit. Each failure prints the text that caused it.
TEST(SettingValues, ASwitchIsOneOrZeroOrEmpty) {
  // '01' is refused because a switch is compared as text, not read as a number.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1", true},          {"0", false},         {"", false},          {"yes", std::nullopt},
      {"on", std::nullopt}, {"01", std::nullopt}, {"1 ", std::nullopt}, {"true", std::nullopt},
  };
  for (const auto& [text, on] : cases) EXPECT_EQ(switch_value(text), on) << text;
}

TEST(SettingValues, AReadOffsetIsSamplesWithOneSignWithinTwoSeconds) {
  // The last entry is too large for a long long, so it fails in the parsing and not at the bounds.
  // '6.5' and '0x10' fail because the parser stops before the end of the text.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"+667", 667},
      {"-1164", -1164},
      {"0", 0},
      {"6", 6},
      {"+88200", 88200},
      {"-88200", -88200},
      {"88201", std::nullopt},
      {"-88201", std::nullopt},
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"++5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"667 ", std::nullopt},
      {" 667", std::nullopt},
      {"6.5", std::nullopt},
      {"0x10", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, samples] : cases) EXPECT_EQ(read_offset_value(text), samples) << text;
}

TEST(SettingValues, SecondsAreAWholeNumberFromOneToAWeek) {
  // 604800 is 7 * 24 * 3600. '+5' is refused here although a read offset may have the sign, since
  // only that reader strips a '+'.
  const std::pair<const char*, std::optional<long long>> cases[] = {
      {"1", 1},
      {"90", 90},
      {"604800", 604800},
      {"0", std::nullopt},
      {"604801", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {"5m", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) {
    const auto got = seconds_value(text);
    // The result is turned into an optional count to match the table's type, so a refusal still
    // compares as nullopt.
    EXPECT_EQ(got ? std::optional<long long>(got->count()) : std::nullopt, seconds) << text;
  }
}

TEST(SettingValues, AnAddressIsHttpOrHttpsWithAHostAndNoBlanks) {
  // The first entry shows that a port and a path may follow the host. The escape character near
  // the end is refused as a control character, the blank before it by the same test.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:9/db", true},
      {"https://db.example/accuraterip", true},
      {"HTTP://db.example", true},
      {"ftp://db.example/ar", false},
      {"file:///etc/passwd", false},
      {"db.example/accuraterip", false},
      {"http://", false},
      {"http:///path", false},
      {"http://db.example/a b", false},
      {"http://db.example/\x1b[2J", false},
      {"", false},
  };
  for (const auto& [text, taken] : cases) EXPECT_EQ(is_http_address(text), taken) << text;
}

}  // namespace
}  // namespace tunecut::cdclip
