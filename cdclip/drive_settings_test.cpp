// The drive settings from the environment: the read offset, the switches, the time limit,
// and the name of a kept unverified copy.
#include "cdclip/drive_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace tunecut::cdclip {
namespace {

// Checks the settings and the suspect name against tables of cases. The first test passes each
// case's map to read_drive_settings through a lookup that takes the environment's place, then
// compares the resulting options; the second calls suspect_name_for directly. A failure prints the
// input of its case.
TEST(DriveSettings, ReadsTheOffsetTheSwitchesAndTheTimeLimit) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<int> offset = std::nullopt;
    bool overread = false;
    std::string suspect{};
    std::optional<int> seconds = std::nullopt;
  };
  // A row names only what its variables change; the defaults stand for unset options. Empty text
  // counts as unset, while an offset of "0" is a value of its own.
  const Case cases[] = {
      {{}},
      {{{"CDCLIP_READ_OFFSET", ""}, {"CDCLIP_OVERREAD", ""}, {"CDCLIP_TIME_LIMIT", ""}}},
      {{{"CDCLIP_READ_OFFSET", "+667"}}, 667},
      {{{"CDCLIP_READ_OFFSET", "-1164"}}, -1164},
      {{{"CDCLIP_READ_OFFSET", "0"}}, 0},
      {{{"CDCLIP_OVERREAD", "1"}}, std::nullopt, true},
      {{{"CDCLIP_OVERREAD", "0"}, {"CDCLIP_KEEP_SUSPECT", "0"}}},
      {{{"CDCLIP_KEEP_SUSPECT", "1"}}, std::nullopt, false, "TRACK005.suspect.wav"},
      {{{"CDCLIP_TIME_LIMIT", "90"}}, std::nullopt, false, "", 90},
      {{{"CDCLIP_READ_OFFSET", "+6"},
        {"CDCLIP_OVERREAD", "1"},
        {"CDCLIP_KEEP_SUSPECT", "1"},
        {"CDCLIP_TIME_LIMIT", "15"}},
       6,
       true,
       "TRACK005.suspect.wav",
       15},
  };
  for (const Case& c : cases) {
    // Gives nullptr for a missing name, as getenv does.
    auto lookup = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const SecureOptions o = read_drive_settings(lookup, "TRACK005.wav");
    std::string row;
    for (const auto& [name, value] : c.env) row += name + "=" + value + " ";
    EXPECT_EQ(o.read_offset_samples, c.offset) << row;
    EXPECT_EQ(o.overread, c.overread) << row;
    EXPECT_EQ(o.suspect_name, c.suspect) << row;
    // Compares plain seconds, and keeps an unset limit apart from a limit of zero.
    EXPECT_EQ(
        o.time_limit ? std::optional<int>(static_cast<int>(o.time_limit->count())) : std::nullopt,
        c.seconds)
        << row;
  }
}

TEST(DriveSettings, TheSuspectCopyIsNamedBesideTheWav) {
  // The last two rows hold dots that start no ending, so the suffix goes at the very end.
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
