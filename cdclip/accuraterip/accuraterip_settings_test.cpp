// When cdclip asks the database, and where.
#include "cdclip/accuraterip/accuraterip_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace tunecut::cdclip {
namespace {

// Checks the settings against a map that stands in for the process environment, so that the
// machine's own variables cannot change the results. One test walks the values of the on/off
// switch for drives and images, the other the address and the cache folder.
Environment environment(const std::map<std::string, std::string>& values) {
  // The map is captured by copy because the callers pass temporaries; the pointers returned point
  // into that copy and last as long as the function that holds it.
  return [values](const char* name) -> const char* {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

TEST(AccurateRipSettings, OnForADriveOffForAnImageUnlessTheEnvironmentSays) {
  struct Case {
    bool is_image;
    const char* value;  // CDCLIP_ACCURATERIP; nullptr: not set
    bool on;
  };
  const Case cases[] = {
      {false, nullptr, true},
      {true, nullptr, false},
      {false, "", true},
      {true, "", false},
      {true, "1", true},
      {false, "1", true},
      {false, "0", false},
      {true, "0", false},
      // Anything else also keeps the disc's id at home.
      {false, "no", false},
      {false, "yes", false},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> values;
    // A null value leaves the name out of the map, so "not set" and "set but empty" are tested as
    // separate cases.
    if (c.value) values["CDCLIP_ACCURATERIP"] = c.value;
    EXPECT_EQ(accuraterip_settings(c.is_image, environment(values)).on, c.on)
        << "image " << c.is_image << " value " << (c.value ? c.value : "(unset)");
  }
}

TEST(AccurateRipSettings, AddressAndCacheFromTheEnvironment) {
  const AccurateRipSettings plain = accuraterip_settings(false, environment({{"HOME", "/h"}}));
  EXPECT_EQ(plain.base_url, "http://www.accuraterip.com/accuraterip");
  EXPECT_EQ(plain.cache_folder, std::filesystem::path("/h/.cache/cdclip"));
  EXPECT_EQ(accuraterip_settings(false, environment({{"CDCLIP_ACCURATERIP_URL", ""}})).base_url,
            "http://www.accuraterip.com/accuraterip");
  // With both folder variables set, XDG_CACHE_HOME wins and gets no ".cache" part: /c/cdclip,
  // where HOME alone gave /h/.cache/cdclip.
  const AccurateRipSettings set =
      accuraterip_settings(false, environment({{"CDCLIP_ACCURATERIP_URL", "http://127.0.0.1:9/db"},
                                               {"XDG_CACHE_HOME", "/c"},
                                               {"HOME", "/h"}}));
  EXPECT_EQ(set.base_url, "http://127.0.0.1:9/db");
  EXPECT_EQ(set.cache_folder, std::filesystem::path("/c/cdclip"));
}

}  // namespace
}  // namespace tunecut::cdclip
