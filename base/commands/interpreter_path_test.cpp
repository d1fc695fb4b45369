// Finding the interpreter: which environment entry counts as COMSPEC, and batchsh beside
// the program when none does.
#include "base/commands/interpreter_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunecut {
namespace {

struct ComspecCase {
  std::vector<const char*> env;
  std::optional<std::string> value;
};

TEST(ComspecValue, FirstEntryBeginningWithUpperCaseComspecEqualsCounts) {
  const std::vector<ComspecCase> cases = {
      {{}, std::nullopt},
      {{"PATH=/bin", "COMSPEC=/opt/tools/batchsh"}, "/opt/tools/batchsh"},
      // The name is compared byte for byte: other cases and longer names do not count.
      {{"comspec=/a", "Comspec=/b", "COMSPECX=/c", " COMSPEC=/d", "XCOMSPEC=/e"}, std::nullopt},
      {{"COMSPEC", "COMSPEC /f"}, std::nullopt},
      {{"comspec=/lower", "COMSPEC=/upper"}, "/upper"},
      {{"COMSPEC=/first", "COMSPEC=/second"}, "/first"},
      // The value is taken as it stands: blanks, backslashes, a second '=' and nothing at all.
      {{"COMSPEC=  /with blanks  "}, "  /with blanks  "},
      {{"COMSPEC=C:\\COMMAND.COM"}, "C:\\COMMAND.COM"},
      {{"COMSPEC=/a=b"}, "/a=b"},
      {{"COMSPEC=", "COMSPEC=/later"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> envp = c.env;
    envp.push_back(nullptr);
    auto got = comspec_value(envp.data());
    std::string input;
    for (const char* e : c.env) input += std::string("[") + e + "]";
    ASSERT_EQ(got.has_value(), c.value.has_value()) << "env=" << input;
    if (got) {
      EXPECT_EQ(std::string(*got), *c.value) << "env=" << input;
    }
  }
}

TEST(ComspecValue, NoEnvironmentAtAllHasNone) { EXPECT_EQ(comspec_value(nullptr), std::nullopt); }

TEST(InterpreterPath, ComspecElseBatchshBesideTheProgram) {
  const char* with[] = {"HOME=/root", "COMSPEC=/usr/local/bin/other", nullptr};
  const char* without[] = {"HOME=/root", "comspec=/usr/local/bin/other", nullptr};
  EXPECT_EQ(interpreter_path(with, "/opt/tunecut/bin"), "/usr/local/bin/other");
  EXPECT_EQ(interpreter_path(without, "/opt/tunecut/bin"), "/opt/tunecut/bin/batchsh");
  // A program that cannot find its own folder names nothing, which then fails to start.
  EXPECT_EQ(interpreter_path(without, ""), "");
}

}  // namespace
}  // namespace tunecut
