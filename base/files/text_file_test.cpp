// Text file output on real files in a temporary folder: what ends up on disk byte for
// byte, the numbered errors, and the faults of the file system put in through the fake.
#include "base/files/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/console/console_sink.h"
#include "base/console/print.h"
#include "base/error/error.h"
#include "base/error/error_steps.h"
#include "testing/fault_injecting_file_system.h"
#include "testing/raised_error.h"
#include "testing/temp_dir.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::raised_number;

// The console as a list of what print statements sent to it.
class RecordingConsole final : public ConsoleSink {
 public:
  std::string text;
  void put_item(std::string_view item) override { text += item; }
  void line_end() override { text += "|"; }
};

void print_into(int file_number, std::string_view line) {
  select_file(file_number);
  print_line(line);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every test runs in its own temporary folder, as the current directory.
class TextFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  FaultInjectingFileSystem fake;
  RecordingConsole console;
  fs::path old_cwd = fs::current_path();

  void SetUp() override {
    fs::current_path(dir.path());
    clear_registered_steps();
    start_text_files();
    set_console_sink(&console);
  }

  void TearDown() override {
    fake.heal();
    // close_all stops at a file whose closing fails; the next call goes on with the rest.
    for (int i = 0; i < 256 && raised_number(close_all) != 0; ++i) {
    }
    use_file_system(nullptr);
    set_console_sink(nullptr);
    clear_registered_steps();
    fs::current_path(old_cwd);
  }
};

TEST_F(TextFileTest, LinesGoToDiskUnchangedEachWithCrLfAndNothingAfter) {
  use_file_system(&fake);
  const std::vector<std::string> lines = {
      "@echo off",
      "echo Reading Track %2 >> tunecut.log",
      "",
      "lower case stays lower",
      std::string("a ") + char(26) + " stays",  // no end-of-file byte is added or taken away
      "  blanks  ",
      "\t tab",
      "last"};
  open_output("$$$tmp$$.bat", 1);
  std::string expected;
  for (const std::string& line : lines) {
    print_into(1, line);
    expected += line + "\r\n";
  }
  close_all();
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"$$$TMP$$.BAT"});
  EXPECT_EQ(dir.read("$$$TMP$$.BAT"), expected);
  // A short file goes out in one piece at closing, right after the cut.
  EXPECT_EQ(fake.write_sizes(), std::vector<std::size_t>{expected.size()});
  EXPECT_EQ(fake.calls(FileSystemCall::cut), 1);
}

TEST_F(TextFileTest, ItemsOfOneStatementMakeOneLine) {
  open_output("OUT.TXT", 1);
  select_file(1);
  print_text("Track");
  print_integer(-5, IntegerWidth::bits16, false);
  print_integer(12, IntegerWidth::bits32, true);
  print_line("after");  // the statement has ended: the console gets this one
  close_all();
  EXPECT_EQ(dir.read("OUT.TXT"), "Track-5  12 \r\n");
  EXPECT_EQ(console.text, "after|");
}

TEST_F(TextFileTest, AnOldFileKeepsItsContentUntilTheFirstBlockAndIsEmptiedByIt) {
  struct Case {
    std::string old_content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {std::string(5000, 'o'), {"one", "two"}},  // longer old file: only the two lines stay
      {"old script\r\n", {}},                    // opened and closed: empty
      {"", {}},
      {std::string(100, 'o'), {std::string(300, 'x')}},  // a long line is never broken
  };
  for (const Case& c : cases) {
    dir.write("OLD.BAT", c.old_content);
    open_output("old.bat", 1);
    std::string expected;
    for (const std::string& line : c.lines) {
      print_into(1, line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(dir.read("OLD.BAT"), c.old_content)
        << "before closing, old size " << c.old_content.size();
    close_all();
    EXPECT_EQ(dir.read("OLD.BAT"), expected) << "old size " << c.old_content.size();
  }
}

TEST_F(TextFileTest, LongOutputGoesOutInWhole512ByteBlocks) {
  use_file_system(&fake);
  dir.write("BIG.TXT", std::string(3000, 'o'));
  open_output("big.txt", 1);
  std::string expected;
  for (int i = 0; expected.size() < 600; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(40, '=');
    print_into(1, line);
    expected += line + "\r\n";
  }
  // The first block is on disk, and the old content was cut before it.
  EXPECT_EQ(dir.read("BIG.TXT"), expected.substr(0, 512));
  while (expected.size() < 1300) {
    print_into(1, std::string(97, 'y'));
    expected += std::string(97, 'y') + "\r\n";
  }
  close_all();
  EXPECT_EQ(dir.read("BIG.TXT"), expected);
  std::vector<std::size_t> blocks(expected.size() / 512, 512);
  blocks.push_back(expected.size() % 512);
  EXPECT_EQ(fake.write_sizes(), blocks);
  EXPECT_EQ(fake.calls(FileSystemCall::cut), 1);
}

TEST_F(TextFileTest, ANameInAnyCaseIsTheFileThatStandsThere) {
  fs::create_directory(dir / "Sub");
  dir.write("Sub/$$$Tmp$$.Bat", "old content that is longer");
  open_output("sub/$$$tmp$$.bat", 1);
  print_into(1, "new");
  close_all();
  EXPECT_EQ(names_in(dir / "Sub"), std::vector<std::string>{"$$$Tmp$$.Bat"});  // no second file
  EXPECT_EQ(dir.read("Sub/$$$Tmp$$.Bat"), "new\r\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Sub"});
}

TEST_F(TextFileTest, RefusedOpensLeaveTheNumberFreeAndTouchNothing) {
  dir.write("target", "keep me");
  fs::create_symlink("target", dir / "LINK.BAT");
  fs::create_symlink("target", dir / "$$$tmp$$.bat");  // matched in any case, still a link
  fs::create_symlink("created-by-link", dir / "DANGLING.BAT");
  dir.write("READONLY.BAT", "keep me", fs::perms::owner_read);
  fs::create_directory(dir / "DIR.BAT");
  ASSERT_EQ(::mkfifo("PIPE.BAT", 0600), 0);
  struct Case {
    std::string name;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"link.bat", 75},
      {"$$$TMP$$.BAT", 75},
      {"dangling.bat", 75},
      {"readonly.bat", 75},
      {"dir.bat", 75},
      {"dir.bat/", 75},
      {".", 75},
      {"missing/x.bat", 76},
      {"target/x.bat", 76},
      {"pipe.bat", 68},                      // a pipe without reader
      {std::string(300, 'n') + ".bat", 64},  // longer than the host allows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raised_number([&] { open_output(c.name, 1); }), c.expected) << "name=" << c.name;
    EXPECT_EQ(raised_number([] { select_file(1); }), 52) << "name=" << c.name;
  }
  EXPECT_EQ(dir.read("target"), "keep me");
  EXPECT_EQ(dir.read("READONLY.BAT"), "keep me");
  EXPECT_FALSE(dir.exists("created-by-link"));
  EXPECT_FALSE(dir.exists("MISSING"));
  open_output("fine.bat", 1);  // the number is free
  close_all();
  EXPECT_TRUE(dir.exists("FINE.BAT"));
}

TEST_F(TextFileTest, NamesAndNumbers) {
  dir.write("OTHER.BAT", "");
  fs::create_hard_link(dir / "OTHER.BAT", dir / "HARDLINK.BAT");
  open_output("open.bat", 1);
  open_output("other.bat", 3);
  struct Case {
    std::string name;
    int file_number;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"", 2, 52},
      {"new.bat", 0, 52},
      {"new.bat", 256, 52},
      {"new.bat", -1, 52},
      {"new.bat", 1, 55},   // the number is in use
      {"open.bat", 2, 55},  // the same file under another number
      {"OPEN.BAT", 2, 55},
      {"./sub/../Open.bat", 2, 55},
      {(dir / "open.bat").string(), 2, 55},  // the same file by its absolute name
      {"hardlink.bat", 2, 55},               // the same file under another name
      {"LPT1:", 2, 68},
      {"com1:x", 2, 68},
      {"LPT1:", 0, 52},  // the number is checked before the device
      {"LPT1:", 1, 55},
      {"A*.BAT", 2, 64},
      {"A*.BAT", 0, 64},  // the name is checked before the number
      {"a.b.c", 2, 64},
      {"C:X.BAT", 2, 68},  // no drives here
      {"../../../../../../../../../../../../../../../../../../../../../../x", 2, 64},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raised_number([&] { open_output(c.name, c.file_number); }), c.expected)
        << "name=" << c.name << " number=" << c.file_number;
  for (int file_number : {0, 2, 256, -3})
    EXPECT_EQ(raised_number([&] { select_file(file_number); }), 52) << "number=" << file_number;

  print_into(1, "still open");  // the refusals left number 1 as it was
  close_all();
  EXPECT_EQ(dir.read("OPEN.BAT"), "still open\r\n");
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
  EXPECT_EQ(raised_number([] { select_file(3); }), 52);
  EXPECT_FALSE(dir.exists("NEW.BAT"));
}

// What is on disk and which numbers are open after a fault of the file system.
TEST_F(TextFileTest, FaultsBecomeNumberedErrorsAndReleaseTheFileWhenTheyShould) {
  struct Case {
    const char* what;
    std::function<void(FaultInjectingFileSystem&)> fault;
    std::size_t bytes;  // printed into the file before close_all
    ErrorNumber while_printing;
    bool stays_open;  // after an error while printing
    ErrorNumber at_close;
  };
  const Case cases[] = {
      {"short write", [](FaultInjectingFileSystem& f) { f.write_at_most(100); }, 600, 61, false, 0},
      {"disk full", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, ENOSPC); }, 600,
       61, false, 0},
      {"quota", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, EDQUOT); }, 600, 61,
       false, 0},
      {"refused write", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, EACCES); },
       600, 75, true, 75},
      {"write-protected", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, EROFS); },
       600, 70, true, 70},
      {"device error", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, EIO); }, 600,
       57, true, 57},
      {"short at close", [](FaultInjectingFileSystem& f) { f.write_at_most(10); }, 50, 0, true, 61},
      {"disk full at close",
       [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::write, ENOSPC); }, 50, 0, true, 61},
      {"refused cut", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::cut, EPERM); }, 600,
       75, true, 75},
      {"refused seek", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::seek, ESPIPE); },
       50, 0, true, 63},
      {"refused close", [](FaultInjectingFileSystem& f) { f.fail(FileSystemCall::close, EIO); }, 50,
       0, true, 57},
  };
  use_file_system(&fake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("F.BAT", "old");
    open_output("f.bat", 1);
    c.fault(fake);
    select_file(1);
    EXPECT_EQ(raised_number([&] { print_line(std::string(c.bytes, 'x')); }), c.while_printing)
        << c.what;
    print_line("console");  // the statement ended either way: back on the console
    EXPECT_EQ(raised_number([] { select_file(1); }), c.stays_open ? 0 : 52) << c.what;
    direct_statement_to_console();
    print_line("console");
    EXPECT_EQ(raised_number(close_all), c.stays_open ? c.at_close : 0) << c.what;
    // The failed closing released the file: the end does not raise the error again.
    EXPECT_EQ(raised_number(close_all), 0) << c.what;
    EXPECT_EQ(raised_number([] { select_file(1); }), 52) << c.what;
    EXPECT_EQ(console.text, "console|console|") << c.what;
    console.text.clear();
    fake.heal();
  }
}

TEST_F(TextFileTest, ACutThatFailedIsMadeAgainBeforeTheNextBlock) {
  use_file_system(&fake);
  dir.write("F.BAT", std::string(2000, 'o'));
  open_output("f.bat", 1);
  fake.fail(FileSystemCall::cut, EIO);
  select_file(1);
  EXPECT_EQ(raised_number([] { print_line(std::string(600, 'x')); }), 57);
  fake.heal();
  print_into(1, "end");
  close_all();
  // The refused block goes out later, into the cut file; the rest of the abandoned
  // statement never does.
  EXPECT_EQ(dir.read("F.BAT"), std::string(512, 'x') + "end\r\n");
}

TEST_F(TextFileTest, AFailedCloseLeavesTheOtherFilesOpenForTheNextCloseAll) {
  use_file_system(&fake);
  open_output("a.txt", 1);
  open_output("b.txt", 2);
  print_into(1, "a");
  print_into(2, "b");
  fake.fail(FileSystemCall::write, EIO);
  EXPECT_EQ(raised_number(close_all), 57);
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
  EXPECT_EQ(raised_number([] { select_file(2); }), 0);
  fake.heal();
  close_all();
  EXPECT_EQ(dir.read("B.TXT"), "b\r\n");
}

TEST_F(TextFileTest, OtherFailuresOfOpening) {
  use_file_system(&fake);
  fake.fail(FileSystemCall::open, EMFILE);
  EXPECT_EQ(raised_number([] { open_output("x.bat", 1); }), 67);
  fake.heal();
  // The current directory was removed; a name above it needs its path.
  fake.fail(FileSystemCall::current_directory, ENOENT);
  EXPECT_EQ(raised_number([] { open_output("../x.bat", 1); }), 76);
  fake.heal();
  fake.fail(FileSystemCall::list_directory, EACCES);  // unreadable: the name is taken as it is
  open_output("x.bat", 1);
  close_all();
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X.BAT"});
}

TEST_F(TextFileTest, TheEndStepClosesWhatIsStillOpenAndTheErrorStepSendsOutputBack) {
  open_output("end.txt", 1);
  print_into(1, "written at the end");
  select_file(1);
  print_text("abandoned ");
  EXPECT_EQ(raised_number([] { raise_error(5); }), 5);
  print_line("to the console");
  run_end_steps();
  EXPECT_EQ(dir.read("END.TXT"), "written at the end\r\nabandoned ");
  EXPECT_EQ(console.text, "to the console|");
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
}

TEST_F(TextFileTest, ADeviceIsWrittenByteByByteWithoutByte26) {
  use_file_system(&fake);
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  int reader = ::open("PIPE", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto read_all = [&] {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  };
  open_output("pipe", 1);
  print_into(1, std::string("a") + char(26) + "b");
  EXPECT_EQ(read_all(), "ab\r\n");  // all of it at the end of the statement
  print_into(1, "cd");
  close_all();
  EXPECT_EQ(read_all(), "cd\r\n");
  EXPECT_EQ(fake.write_sizes(), std::vector<std::size_t>(8, 1));
  EXPECT_EQ(fake.calls(FileSystemCall::cut), 0);
  EXPECT_EQ(fake.calls(FileSystemCall::seek), 0);

  // A device that stops short is released; one that refuses stays open.
  open_output("pipe", 1);
  fake.write_at_most(0);
  EXPECT_EQ(raised_number([] { print_into(1, "xy"); }), 57);
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
  fake.heal();
  open_output("pipe", 1);
  fake.fail(FileSystemCall::write, EIO);
  EXPECT_EQ(raised_number([] { print_into(1, "xy"); }), 57);
  EXPECT_EQ(raised_number(close_all), 57);
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
  ::close(reader);
}

// A small real file system that runs full. Mounting needs the right to mount.
class FullDiskTest : public TextFileTest {
 protected:
  fs::path mount_point;
  bool mounted = false;

  void SetUp() override {
    TextFileTest::SetUp();
    mount_point = dir / "small";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    mounted = true;
    std::ofstream filler(mount_point / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

  void TearDown() override {
    TextFileTest::TearDown();
    if (mounted) ::umount2(mount_point.c_str(), MNT_DETACH);
  }
};

TEST_F(FullDiskTest, AFullDiskIsDiskFullAndReleasesTheFile) {
  open_output("small/a.bat", 1);
  select_file(1);
  EXPECT_EQ(raised_number([] { print_line(std::string(600, 'x')); }), 61);
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
  EXPECT_EQ(raised_number(close_all), 0);

  open_output("small/b.bat", 1);
  print_into(1, "short");
  EXPECT_EQ(raised_number(close_all), 61);
  EXPECT_EQ(raised_number(close_all), 0);
  EXPECT_EQ(raised_number([] { select_file(1); }), 52);
}

}  // namespace
}  // namespace tunecut
