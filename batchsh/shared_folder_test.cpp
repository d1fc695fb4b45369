// The batchsh program in a folder that other users may write (a sticky, world-writable one,
// as /tmp is): what another user puts at a redirection's name is neither written nor
// emptied, whatever the kernel's own rules for such folders are set to. Real processes, a
// second user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/other_user.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::as_user;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::read_file;
using tunecut::testing::TempDir;

constexpr int shell_user = 4242;      // runs batchsh
constexpr int planting_user = 65534;  // another user of the same folder (nobody)

TEST(BatchshSharedFolder, ARedirectionTakesNoLinkAndNoFileOfAnotherUser) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  const fs::path programs = dir / "programs";
  if (std::string why = testing::place_programs_for(shell_user, programs); !why.empty())
    GTEST_SKIP() << why;
  const fs::path work = dir / "work";
  fs::create_directory(work);
  fs::permissions(work, fs::perms::all | fs::perms::sticky_bit);
  // A program on PATH that writes to its standard output, and a file of batchsh's user.
  dir.write("programs/say", "#!/bin/sh\necho said\n",
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  const fs::path mine = dir / "mine.txt";
  const std::string link_to_mine = "ln -s " + mine.string() + " out.txt";
  const std::string file_for_all = "echo theirs > out.txt && chmod 666 out.txt";
  struct Case {
    std::string line;
    int uid;              // who puts something at out.txt (0: root, the folder's owner)
    std::string command;  // what that user does in the work folder
    bool refused;
  };
  const std::vector<Case> cases = {
      {"echo new >>out.txt", planting_user, link_to_mine, true},
      {"echo new >OUT.TXT", planting_user, link_to_mine, true},  // found under another spelling
      {"say >>out.txt", planting_user, link_to_mine, true},      // nor does the program run
      {"echo new >>out.txt", planting_user, file_for_all, true},
      {"echo new >out.txt", planting_user, file_for_all, true},  // not emptied either
      {"echo new >>out.txt", shell_user, link_to_mine, false},
      {"say >out.txt", 0, file_for_all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " after: " + c.command + " (user " + std::to_string(c.uid) + ")");
    dir.write("mine.txt", "mine\n");
    ASSERT_EQ(::chown(mine.c_str(), shell_user, shell_user), 0);
    ProgramRun put;
    put.argv = as_user(c.uid);
    put.argv.insert(put.argv.end(), {"/bin/sh", "-c", c.command});
    put.cwd = work;
    ASSERT_EQ(testing::run_program(put).exit_code, 0);
    const bool to_mine = fs::is_symlink(work / "out.txt");
    const std::string before = read_file(work / "out.txt");

    ProgramRun run;
    run.argv = as_user(shell_user);
    run.argv.insert(run.argv.end(), {(programs / "batchsh").string(), "/c", c.line});
    run.cwd = work;
    run.env["PATH"] = programs.string() + ":/usr/bin:/bin";
    run.env["XDG_CACHE_HOME"] = std::nullopt;
    const ProgramResult r = testing::run_program(run);
    EXPECT_EQ(r.exit_code, c.refused ? 1 : 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.refused ? "File creation error\r\n" : "");
    const std::string written = c.line.starts_with("say") ? "said\n" : "new\r\n";
    const bool replaces = c.line.find(">>") == std::string::npos;
    EXPECT_EQ(read_file(work / "out.txt"), c.refused ? before : (replaces ? "" : before) + written);
    EXPECT_EQ(read_file(mine), to_mine && !c.refused ? "mine\n" + written : "mine\n");
    for (const auto& entry : fs::directory_iterator(work)) fs::remove(entry.path());
  }
}

}  // namespace
}  // namespace tunecut::batchsh
