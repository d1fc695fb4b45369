// The check of every CDCLIP_* setting: the refusal names the setting, the value as it can be
// shown and what the setting takes; the usage text lists every setting.
#include "cdclip/settings_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "cdclip/cdclip_usage.h"

namespace tunecut::cdclip {
namespace {

std::string check(const std::map<std::string, std::string>& env) {
  return refused_setting([&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(SettingsCheck, RefusesAValueASettingDoesNotTakeWithOneLine) {
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      {{}, ""},
      {{{"CDCLIP_DEVICE", "/dev/sr1"},
        {"CDCLIP_ACCURATERIP", "1"},
        {"CDCLIP_ACCURATERIP_URL", "https://db.example/ar"},
        {"CDCLIP_READ_OFFSET", "+667"},
        {"CDCLIP_OVERREAD", "0"},
        {"CDCLIP_KEEP_SUSPECT", "1"},
        {"CDCLIP_TIME_LIMIT", "600"}},
       ""},
      {{{"CDCLIP_ACCURATERIP", ""}, {"CDCLIP_READ_OFFSET", ""}, {"CDCLIP_TIME_LIMIT", ""}}, ""},
      // Variables that are no setting of cdclip's are not its to judge.
      {{{"CDCLIP_SOMETHING_ELSE", "x"}}, ""},
      {{{"CDCLIP_ACCURATERIP", "yes"}}, "CDCLIP_ACCURATERIP is 'yes'; it takes 1 (on) or 0 (off)"},
      {{{"CDCLIP_ACCURATERIP_URL", "ftp://db.example"}},
       "CDCLIP_ACCURATERIP_URL is 'ftp://db.example'; it takes an http:// or https:// address"},
      {{{"CDCLIP_READ_OFFSET", "+-5"}},
       "CDCLIP_READ_OFFSET is '+-5'; it takes samples from -88200 to +88200, such as +667 or "
       "-1164"},
      {{{"CDCLIP_OVERREAD", "on"}}, "CDCLIP_OVERREAD is 'on'; it takes 1 or 0"},
      {{{"CDCLIP_KEEP_SUSPECT", "2"}}, "CDCLIP_KEEP_SUSPECT is '2'; it takes 1 or 0"},
      {{{"CDCLIP_TIME_LIMIT", "0"}}, "CDCLIP_TIME_LIMIT is '0'; it takes seconds from 1 to 604800"},
      // The first refused setting in the table's order; a value is shown safely.
      {{{"CDCLIP_TIME_LIMIT", "x"}, {"CDCLIP_ACCURATERIP", "\x1b[2J\n"}},
       "CDCLIP_ACCURATERIP is '?[2J?'; it takes 1 (on) or 0 (off)"},
      {{{"CDCLIP_OVERREAD", std::string(70, 'y')}},
       "CDCLIP_OVERREAD is '" + std::string(60, 'y') + "...'; it takes 1 or 0"},
  };
  for (const auto& [env, line] : cases) {
    std::string row;
    for (const auto& [name, value] : env) row += name + "=" + value + " ";
    EXPECT_EQ(check(env), line) << row;
  }
}

TEST(SettingsCheck, TheUsageTextListsEverySettingWithinEightyColumns) {
  const std::string usage = usage_text();
  std::set<std::string> names;
  for (const SettingRule& rule : setting_rules()) {
    EXPECT_TRUE(std::string_view(rule.name).starts_with("CDCLIP_")) << rule.name;
    EXPECT_TRUE(names.insert(rule.name).second) << rule.name << " is in the table twice";
    EXPECT_NE(usage.find("\n  " + std::string(rule.name) + " "), std::string::npos) << rule.name;
  }
  EXPECT_TRUE(usage.starts_with("Usage: cdclip FILE.wav /track=N [/wav] [/speed=N]\n"));
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  // A setting's text is wrapped under its column.
  EXPECT_NE(
      usage.find("\n  CDCLIP_TIME_LIMIT       the time one track from a drive may take: seconds\n"
                 "                          from 1 to 604800\n"),
      std::string::npos)
      << usage;
}

}  // namespace
}  // namespace tunecut::cdclip
