// Batch files as lines and their labels; the replaceable parameters.
#include "batchsh/batch_file.h"

#include <gtest/gtest.h>

#include "batchsh/substitution.h"

namespace tunecut::batchsh {
namespace {

// Checks the line split, the label search and the parameter substitution, each against literal
// inputs with their expected results. The two table tests print the input of a failing row, so
// that it can be told from its neighbours.
TEST(SplitBatchLines, LineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\n b\r\n", {"a", "", " b"}},
      {"a\r\r\nb", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      // DOS stops reading at the end-of-file byte.
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"", {}},
      {"\r\n", {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_batch_lines(c.bytes), c.lines) << "bytes=" << c.bytes;
  }
}

TEST(FindLabel, MatchesWithoutCaseFirstOneWins) {
  // Indexes 2 and 3 both define "end" without regard to case, and 2 must win. The ":" at index 4
  // has an empty name, which the search for "" must not find.
  const std::vector<std::string> lines = {"goto END", "@:error", " :End here",
                                          ":end",     ":",       "echo :x"};
  EXPECT_EQ(find_label(lines, "end"), 2u);
  EXPECT_EQ(find_label(lines, "ERROR"), 1u);
  EXPECT_EQ(find_label(lines, "x"), std::nullopt);  // ":" not at the start of the line
  EXPECT_EQ(find_label(lines, ""), std::nullopt);
  EXPECT_EQ(find_label(lines, "en"), std::nullopt);
}

TEST(SubstituteArguments, Table) {
  // Index 0 answers to %0. The empty argument at index 2 leaves two blanks side by side in the
  // first row, and %4 and %9, past the end, become nothing.
  const std::vector<std::string> args = {"t.bat", "one", "", "three"};
  struct Case {
    std::string line;
    std::string out;
  };
  const Case cases[] = {
      {"%0 %1 %2 %3 %4 %9", "t.bat one  three  "},
      {"%%1 is %1", "%1 is one"},
      {"%%%1", "%one"},
      {"100%", "100%"},
      {"%a %", "%a %"},
      {"%1%1", "oneone"},
      {"no percent", "no percent"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substitute_arguments(c.line, args), c.out) << "line=" << c.line;
  }
}

}  // namespace
}  // namespace tunecut::batchsh
