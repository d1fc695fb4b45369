// The case-blind name rule on listings: which spellings a name stands for, in which order.
#include "base/sys/name_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunecut::sys {
namespace {

TEST(NameRule, ExactSpellingFirstThenCaseVariantsInByteOrder) {
  struct Case {
    std::vector<std::string> entries;
    std::string name;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, "X.BAT", {}},
      {{"other", "X.BAT.old", "X.BA"}, "X.BAT", {}},  // same start or length is not enough
      {{"x.bat"}, "X.BAT", {"x.bat"}},
      // The exact spelling leads even where byte order puts it last.
      {{"X.BAT", "x.bat", "X.bat"}, "x.bat", {"x.bat", "X.BAT", "X.bat"}},
      // Without it the variants come in byte order ('X' before 'x'), not in listing order.
      {{"x.bat", "X.bat", "x.BAT"}, "X.BAT", {"X.bat", "x.BAT", "x.bat"}},
      // Only 'a' to 'z' have a case: bytes above 127 and the signs stand for themselves.
      {{"\xe9.bat", "[.bat", "{.bat"}, "\xc9.BAT", {}},
      {{"$$$tmp$$.bat"}, "$$$TMP$$.BAT", {"$$$tmp$$.bat"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names_in_rule_order(c.entries, c.name), c.expected) << "name=" << c.name;
  }
}

}  // namespace
}  // namespace tunecut::sys
