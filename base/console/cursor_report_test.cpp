// The cursor report found in what a terminal sends: complete answers only, after any
// typed-ahead bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/console/terminal.h"

namespace tunecut {
namespace {

TEST(CursorReport, Parsing) {
  const struct {
    std::string bytes;
    std::optional<CursorPosition> found;
  } cases[] = {
      {"\033[24;1R", CursorPosition{24, 1}},
      {"typed\033[3;80R", CursorPosition{3, 80}},   // typed-ahead bytes before the answer
      {"\033[A\033[12;5R", CursorPosition{12, 5}},  // a cursor key first
      {"\033[24;1", std::nullopt},                  // not complete yet
      {"\033[;1R", std::nullopt},
      {"\033[0;0R", std::nullopt},
      {"\033[5R", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_cursor_report(c.bytes), c.found) << c.bytes.substr(1);
}

}  // namespace
}  // namespace tunecut
