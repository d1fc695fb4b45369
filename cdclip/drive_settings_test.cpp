// The drive settings from the environment: the read offset's spellings and bounds, the
// switches, the time limit, and the name of a kept unverified copy.
#include "cdclip/drive_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace tunecut::cdclip {
namespace {

TEST(DriveSettings, ReadsTheOffsetTheSwitchesAndTheTimeLimitOrSaysWhatIsWrong) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string error{};
    std::optional<int> offset = std::nullopt;
    bool overread = false;
    std::string suspect{};
    std::optional<int> seconds = std::nullopt;
  };
  const std::string offset_help =
      "; it takes the drive's read offset in samples, such as +667 or -1164";
  const Case cases[] = {
      {{}, "", std::nullopt},
      {{{"CDCLIP_READ_OFFSET", ""}}, "", std::nullopt},
      {{{"CDCLIP_READ_OFFSET", "+667"}}, "", 667},
      {{{"CDCLIP_READ_OFFSET", "-1164"}}, "", -1164},
      {{{"CDCLIP_READ_OFFSET", "0"}}, "", 0},
      {{{"CDCLIP_READ_OFFSET", "88200"}}, "", 88200},
      {{{"CDCLIP_READ_OFFSET", "88201"}}, "CDCLIP_READ_OFFSET is '88201'" + offset_help},
      {{{"CDCLIP_READ_OFFSET", "+-5"}}, "CDCLIP_READ_OFFSET is '+-5'" + offset_help},
      {{{"CDCLIP_READ_OFFSET", "667 "}}, "CDCLIP_READ_OFFSET is '667 '" + offset_help},
      {{{"CDCLIP_READ_OFFSET", "+"}}, "CDCLIP_READ_OFFSET is '+'" + offset_help},
      {{{"CDCLIP_OVERREAD", "1"}}, "", std::nullopt, true},
      {{{"CDCLIP_OVERREAD", "0"}}, "", std::nullopt, false},
      {{{"CDCLIP_OVERREAD", "yes"}}, "CDCLIP_OVERREAD is 'yes'; it takes 1 or 0"},
      {{{"CDCLIP_KEEP_SUSPECT", "1"}}, "", std::nullopt, false, "TRACK005.suspect.wav"},
      {{{"CDCLIP_TIME_LIMIT", "90"}}, "", std::nullopt, false, "", 90},
      {{{"CDCLIP_TIME_LIMIT", "0"}},
       "CDCLIP_TIME_LIMIT is '0'; it takes a number of seconds, 1 or more"},
  };
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const DriveSettings s = read_drive_settings(lookup, "TRACK005.wav");
    const std::string row =
        c.env.empty() ? "(none)" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(s.error, c.error) << row;
    if (!c.error.empty()) continue;
    EXPECT_EQ(s.options.read_offset_samples, c.offset) << row;
    EXPECT_EQ(s.options.overread, c.overread) << row;
    EXPECT_EQ(s.options.suspect_name, c.suspect) << row;
    EXPECT_EQ(s.options.time_limit
                  ? std::optional<int>(static_cast<int>(s.options.time_limit->count()))
                  : std::nullopt,
              c.seconds)
        << row;
  }
}

TEST(DriveSettings, TheSuspectCopyIsNamedBesideTheWav) {
  const std::pair<std::string, std::string> cases[] = {
      {"TRACK005.wav", "TRACK005.suspect.wav"},
      {"../wav/t.WAV", "../wav/t.suspect.WAV"},
      {"a.b/track", "a.b/track.suspect"},
      {".hidden", ".hidden.suspect"},
  };
  for (const auto& [wav, suspect] : cases) EXPECT_EQ(suspect_name_for(wav), suspect) << wav;
}

}  // namespace
}  // namespace tunecut::cdclip
