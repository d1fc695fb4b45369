// The command tail: arguments joined with single blanks, then normalised.
#include "base/program/command_tail.h"

#include <gtest/gtest.h>

namespace tunecut {
namespace {

TEST(CommandTail, Normalisation) {
  const struct {
    std::string raw, tail;
  } cases[] = {
      {"  4 1,3  ", "4 1,3  "},  // leading blanks gone, inner and trailing ones kept
      {"abc", "ABC"},
      {"zAa{`@", "ZAA{`@"},  // only a to z change
      {"\xe4\x80\xff"
       "a",
       "\xe4\x80\xff"
       "A"},               // bytes from 128 up are kept
      {"\t4 1", "\t4 1"},  // a leading tab stays
      {"", ""},
      {"    ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_command_tail(c.raw), c.tail) << "raw=" << c.raw;
}

TEST(CommandTail, FromTheProgramArguments) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{"4", "1,3"}, "4 1,3"},
      {{"4 1,3"}, "4 1,3"},  // one quoted argument gives the same tail
      {{}, ""},
      {{"", "x"}, "X"},  // an empty first argument leaves one leading blank, dropped
      {{"a", "", "b"}, "A  B"},
      {{"x "}, "X "},
      {{std::string(200, 'a')}, std::string(200, 'A')},  // never cut
  };
  for (const auto& c : cases) {
    set_program_arguments(c.arguments);
    EXPECT_EQ(command_tail(), c.tail) << "arguments=" << c.arguments.size();
    EXPECT_EQ(command_tail(), c.tail) << "a second call gives the same text";
  }
  set_program_arguments({});
}

}  // namespace
}  // namespace tunecut
