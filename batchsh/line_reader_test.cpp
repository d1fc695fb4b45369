// The interpreter's input lines from a scripted read call: line ends, a last line without
// one, empty input, reads that split lines and a read that fails.
#include "batchsh/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tunecut::batchsh {
namespace {

constexpr const char* read_error = nullptr;  // a read that fails, in a script of reads

TEST(LineReader, Table) {
  struct Case {
    const char* what;
    std::vector<const char*> reads;  // what each read gives; then the end of the input
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF ends", {"echo a\nexit\n"}, {"echo a", "exit"}},
      {"CR LF ends", {"echo a\r\nexit\r\n"}, {"echo a", "exit"}},
      {"several CRs and an empty line", {"a\r\r\n\nb\n"}, {"a", "", "b"}},
      {"a CR inside a line stays", {"a\rb\n"}, {"a\rb"}},
      {"a last line without an end", {"a\nlast"}, {"a", "last"}},
      {"a last line of a CR alone is an empty line", {"a\n\r"}, {"a", ""}},
      {"empty input", {}, {}},
      {"a read that splits a line", {"ec", "ho a\r", "\nexi", "t"}, {"echo a", "exit"}},
      {"one byte a read", {"a", "\r", "\n", "b", "\n"}, {"a", "b"}},
      {"a read error ends the input", {"a\nb", read_error, "never\n"}, {"a", "b"}},
      {"a read error at once", {read_error, "never\n"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t call = 0;
    LineReader reader([&](char* bytes, std::size_t size) -> ssize_t {
      if (call >= c.reads.size()) return 0;
      const char* answer = c.reads[call++];
      if (answer == read_error) return -1;
      const std::size_t n = std::min(size, std::strlen(answer));
      std::copy_n(answer, n, bytes);
      return static_cast<ssize_t>(n);
    });
    std::vector<std::string> got;
    for (std::string line; reader.next(line);) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    std::string line;
    EXPECT_FALSE(reader.next(line)) << "the end stays the end";
  }
}

TEST(LineReader, ALineLongerThanOneRead) {
  const std::string input = std::string(10000, 'x') + "\r\nshort\n";
  std::size_t at = 0;
  LineReader reader([&](char* bytes, std::size_t size) -> ssize_t {
    const std::size_t n = std::min(size, input.size() - at);
    std::copy_n(input.data() + at, n, bytes);
    at += n;
    return static_cast<ssize_t>(n);
  });
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, std::string(10000, 'x'));
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "short");
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace tunecut::batchsh
