// Every CDCLIP_* setting that cdclip reads, with the values it takes: checked all at once
// before anything is opened, so that a value cdclip does not take fails the run instead of
// meaning something else. A new setting is one line of the table in settings_check.cpp.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tunecut::cdclip {

struct SettingRule {
  const char* name;   // CDCLIP_...
  const char* about;  // what it sets, for the usage text
  const char* takes;  // the values it takes, as the refusal and the usage text say them
  bool (*accepts)(std::string_view value);  // never asked about an empty value
};

// The table, in the order of the usage text.
std::span<const SettingRule> setting_rules();

// `lookup` gives a variable's value, or nullptr when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// The first setting whose value its rule does not take, as one line ("CDCLIP_X is 'yes';
// it takes 1 or 0"); empty when every setting is unset, empty or taken.
std::string refused_setting(const SettingLookup& lookup);

}  // namespace tunecut::cdclip
