// Reading file names: the character rules, device names, and the full path of a name.
#include "base/files/file_name.h"

#include <gtest/gtest.h>

#include "base/error/error.h"
#include "testing/raised_error.h"

namespace tunecut {
namespace {

using testing::raised_number;

// A name counts as a device by its first five characters alone: "Com2:x" passes whatever follows
// the colon, while "CON:" and "LPT:1" fail because the colon comes after three letters, not four.
TEST(FileName, DeviceNamesAreTheirFourLettersAndAColonInAnyCase) {
  for (const char* name : {"LPT1:", "lpt1:", "Com2:x", "KYBD:", "pipe:", "SCRN:", "CONS:", "LPT3:"})
    EXPECT_TRUE(is_device_name(name)) << "name=" << name;
  for (const char* name : {"LPT1", "LPT4:", "LPT1.BAT", "CON:", "PRN:", "LPT:1", "xLPT1:"})
    EXPECT_FALSE(is_device_name(name)) << "name=" << name;
}

TEST(FileName, PartsAreUpperCasedAndSeparatedByEitherSlash) {
  FileName name = read_file_name("sub\\Dir/$$$tmp$$.bat");
  EXPECT_FALSE(name.is_absolute);
  EXPECT_EQ(name.parts, (std::vector<std::string>{"SUB", "DIR", "$$$TMP$$.BAT"}));
  EXPECT_FALSE(name.ends_in_separator);

  // The doubled slash yields no empty part, and the last one only sets ends_in_separator. "." and
  // ".." stay in parts because full_path_parts resolves them later, against the current directory.
  name = read_file_name("\\tmp//x/./../y.z/");
  EXPECT_TRUE(name.is_absolute);
  EXPECT_EQ(name.parts, (std::vector<std::string>{"TMP", "X", ".", "..", "Y.Z"}));
  EXPECT_TRUE(name.ends_in_separator);

  // Not cut to eight plus three: the host's own limits hold.
  EXPECT_EQ(read_file_name("abcdefghij.longext").parts,
            (std::vector<std::string>{"ABCDEFGHIJ.LONGEXT"}));
  // Only 'a' to 'z' change; the other allowed characters pass as they are.
  EXPECT_EQ(read_file_name("a~b!c#d$e%f&g'h(i)j-k@l^m_n`o{p}q.x").parts,
            (std::vector<std::string>{"A~B!C#D$E%F&G'H(I)J-K@L^M_N`O{P}Q.X"}));
}

TEST(FileName, BreakingACharacterRuleIsABadFileName) {
  struct Case {
    const char* name;
    ErrorNumber expected;
  };
  // An expected 0 means that no error is raised. A colon after a single leading letter is a drive
  // (68), elsewhere a forbidden character (64). The dot rules hold for directory parts too, so
  // "d.x.y/file" fails, while "../ok" passes because its first part is exactly "..".
  const Case cases[] = {
      {"A*.BAT", 64}, {"A?.BAT", 64}, {"a\"b", 64},       {"a+b", 64},     {"a,b", 64},
      {"a;b", 64},    {"a<b", 64},    {"a=b", 64},        {"a>b", 64},     {"a[b", 64},
      {"a]b", 64},    {"a|b", 64},    {"ab:c", 64},       {"a\tb", 64},    {"a\x7f", 64},
      {"a\xe9", 64},  {"a.b.c", 64},  {"d.x.y/file", 64}, {"...", 64},     {"..x/file", 64},
      {"C:file", 68}, {"c:\\x", 68},  {"ok.bat", 0},      {".profile", 0}, {"../ok", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raised_number([&] { read_file_name(c.name); }), c.expected) << "name=" << c.name;
}

TEST(FileName, FullPathKeepsTheCurrentDirectoryAsItIs) {
  // Takes the same steps as open_file; the trailing separator is handed over separately because
  // the part list does not carry it.
  auto full = [](const std::string& cwd, const char* name) {
    FileName n = read_file_name(name);
    return join_path(full_path_parts(cwd, n), n.ends_in_separator);
  };
  EXPECT_EQ(full("/home/Work", "$$$tmp$$.bat"), "/home/Work/$$$TMP$$.BAT");
  EXPECT_EQ(full("/", "x"), "/X");
  // ".." takes away "Work", "." is dropped, and only the name's own parts are upper-cased, so
  // "home" keeps its case.
  EXPECT_EQ(full("/home/Work", "../other/./x"), "/home/OTHER/X");
  EXPECT_EQ(full("/home/Work", "/tmp/x"), "/TMP/X");
  EXPECT_EQ(full("/home/Work", "sub/"), "/home/Work/SUB/");
  EXPECT_EQ(full("/home/Work", ".."), "/home");
  // Two ".." use up both parts and land on the root, which is still allowed; the third one below
  // raises 64.
  EXPECT_EQ(full("/home/Work", "../.."), "/");

  // matched_path looks up only given parts in their directory, so a wrong flag here would change
  // which file is opened.
  std::vector<PathPart> parts = full_path_parts("/a", read_file_name("b"));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_FALSE(parts[0].given);
  EXPECT_TRUE(parts[1].given);

  EXPECT_EQ(raised_number([&] { full("/home/Work", "../../../x"); }), 64);  // above the root
  EXPECT_EQ(raised_number([&] { full("/", "/../x"); }), 64);
}

}  // namespace
}  // namespace tunecut
