// The cdclip program on generated disc images: exact WAV files, its lines on standard
// error, refusals of arguments and settings that leave no file, the usage and the version,
// Ctrl-C, a full disk, a file size limit and a reader of standard error that went away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "cdclip/cdclip_usage.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/crc32.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::TempDir;

// Runs the built program on generated images and checks what it leaves behind: the exit code, the
// text on its streams and the exact names in the folder. Runs that go to their end by themselves
// use run_program, mostly through run_cdclip; start_cdclip forks a child instead, for the tests
// that signal it or choose what its standard error is. The expected audio comes from the generator
// that filled the image, and the expected AccurateRip sums from a separate program. After a
// refusal or a failed write, the folder must hold no WAV and no temporary file.
const std::vector<std::int32_t> disc_lengths = {80, 95, 77, 101};

std::string cdclip_path() { return tunecut::testing::program_path("cdclip").string(); }

// Hidden names are listed as well, which the tests need: cdclip's temporary file starts with a dot
// and would be seen here if it were left.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::string expected_wav(int track, std::int32_t sectors) {
  const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(sectors)));
  const auto audio = track_audio(track, sectors);
  return std::string(header.begin(), header.end()) + std::string(audio.begin(), audio.end());
}

// cdclip as the track script calls it: the WAV name, three switches, six empty arguments.
ProgramResult run_cdclip(const TempDir& dir, const std::string& device, const std::string& wav,
                         const std::string& track_text) {
  ProgramRun run;
  run.argv = {
      cdclip_path(), wav, "/track=" + track_text, "/wav", "/speed=4", "", "", "", "", "", ""};
  run.cwd = dir.path();
  run.env["CDCLIP_DEVICE"] = device;
  run.env["CDCLIP_ACCURATERIP"] = std::nullopt;  // an image: no lookup unless asked for
  return run_program(run);
}

// The AccurateRip sum that an independent program (whipper's accuraterip-checksum) gives
// for a WAV file, as eight hex digits.
std::string independent_accuraterip(const std::string& wav, int version, int track, int tracks) {
  ProgramRun run;
  run.argv = {"/usr/bin/accuraterip-checksum", "--accuraterip-v" + std::to_string(version), wav,
              std::to_string(track), std::to_string(tracks)};
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // cdclip prints its sums in upper case. toupper takes the values of unsigned char; a negative
  // char would be undefined.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST(CdclipProgram, CopiesEveryTrackBitForBitAndEndsWithOneLineOfItsSums) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  for (int k = 1; k <= 4; ++k) {
    const std::string wav = "TRACK00" + std::to_string(k) + ".wav";
    const ProgramResult r = run_cdclip(dir, files.cue.string(), wav, "00" + std::to_string(k));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(wav), expected_wav(k, disc_lengths[k - 1])) << wav;
    // Standard error is a pipe here: the final line only, with the CRC-32 of the audio and
    // the AccurateRip sums as another program makes them of the file (first, middle and
    // last tracks differ), and no lookup for an image; only the reading speed at its end
    // differs from run to run.
    const char* lengths[] = {"0:01.06", "0:01.26", "0:01.02", "0:01.34"};
    const std::string path = (dir.path() / wav).string();
    // The durations above are seconds and hundredths, cut off and not rounded: 80 / 75 = 1.0667 is
    // shown as 1.06, and 101 / 75 = 1.3467 as 1.34.
    char head[256];
    std::snprintf(head, sizeof head,
                  "Track 0%d: %s, %d sectors (%s), CRC32 %08X, "
                  "AccurateRip v1 %s v2 %s, AccurateRip: off, ",
                  k, wav.c_str(), disc_lengths[k - 1], lengths[k - 1],
                  crc32_update_portable(0, track_audio(k, disc_lengths[k - 1])),
                  independent_accuraterip(path, 1, k, 4).c_str(),
                  independent_accuraterip(path, 2, k, 4).c_str());
    ASSERT_TRUE(r.err.starts_with(head)) << r.err << "\nwanted: " << head;
    const std::string speed = r.err.substr(std::strlen(head));
    // The first character that is neither digit nor point must be the "x" just before the line
    // break: in "38.5x" with its break, six characters long, that is position 4.
    EXPECT_TRUE(speed.size() >= 5 && speed.ends_with("x\n") &&
                speed.find_first_not_of("0123456789.") == speed.size() - 2)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"disc.cue", "disc.bin", "TRACK001.wav", "TRACK002.wav",
                                   "TRACK003.wav", "TRACK004.wav"}));
}

TEST(CdclipProgram, ReadsTheBinThatTheCueSheetNamesAndCleansUpItsAlias) {
  // The second folder serves as TMPDIR, so whatever the program puts among its temporary files can
  // be seen there and must be gone at the end.
  TempDir dir, temp;
  const auto files =
      write_disc_image(dir.path(), {disc_lengths, {}, "album.cue", "Album (2001).bin"});
  ProgramRun run;
  run.argv = {cdclip_path(), "T.wav", "/track=3"};
  run.cwd = dir.path();
  run.env = {{"CDCLIP_DEVICE", files.cue.string()}, {"TMPDIR", temp.path().string()}};
  const ProgramResult r = run_program(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("T.wav"), expected_wav(3, disc_lengths[2]));
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(CdclipProgram, RefusesAtOnceWithOneLineAndNoFile) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {2}, "disc.cue", ""});
  const std::string cue = files.cue.string();
  // Added to an error in the arguments; an error that depends on the disc comes without it.
  const std::string usage =
      " (use: cdclip FILE.wav /track=N [/wav] [/speed=N], cdclip /toc, cdclip /checklog FILE, "
      "or cdclip /offset)\n";
  struct Case {
    std::string device, track, err;
  };
  // "009" and "002" are read as 9 and 2 and fail on the disc's tracks, while "100" and "234"
  // already fail the range of 0 to 99.
  const Case cases[] = {
      // cd-paranoia spins on track 0 of an image; the track text never gets that far.
      {cue, "000",
       "cdclip: track 0 is not on the disc: it has no hidden audio before track 1's index 1\n"},
      {cue, "100", "cdclip: track '100' is not a whole number from 0 to 99" + usage},
      {cue, "2.5", "cdclip: track '2.5' is not a whole number from 0 to 99" + usage},
      {cue, "1E+07", "cdclip: track '1E+07' is not a whole number from 0 to 99" + usage},
      {cue, "234", "cdclip: track '234' is not a whole number from 0 to 99" + usage},
      {cue, "009", "cdclip: track 9 is not on the disc (tracks 1 to 4)\n"},
      {cue, "002", "cdclip: track 2 is a data track\n"},
      {cue + ".gone", "001", "cdclip: cannot open " + cue + ".gone: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = run_cdclip(dir, c.device, "OUT.wav", c.track);
    EXPECT_EQ(r.exit_code, 1) << c.track;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.cue", "disc.bin"})) << c.track;
  }
}

TEST(CdclipProgram, RefusesASettingItDoesNotTakeBeforeTouchingTheDiscOrTheFile) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  const std::pair<const char*, const char*> cases[] = {
      // Once meant "off" without a word.
      {"CDCLIP_ACCURATERIP", "yes"},         {"CDCLIP_ACCURATERIP_URL", "db.example/accuraterip"},
      {"CDCLIP_READ_OFFSET", "667 samples"}, {"CDCLIP_OVERREAD", "true"},
      {"CDCLIP_KEEP_SUSPECT", "2"},          {"CDCLIP_TIME_LIMIT", "5m"},
  };
  for (const auto& [name, value] : cases) {
    ProgramRun run;
    run.argv = {cdclip_path(), "OUT.wav", "/track=1"};
    run.cwd = dir.path();
    // One wrong setting at a time, on top of a valid disc and valid arguments, so the refusal can
    // have no other cause.
    run.env = {{"CDCLIP_DEVICE", files.cue.string()}, {name, value}};
    const ProgramResult r = run_program(run);
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_TRUE(
        r.err.starts_with("cdclip: " + std::string(name) + " is '" + value + "'; it takes "))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.cue", "disc.bin"})) << name;
  }
}

TEST(CdclipProgram, PrintsItsUsageAndItsVersionOnStandardOutput) {
  TempDir dir;
  // A request for help wins over a copy: the fourth case holds the arguments of a full copy and
  // must still write no WAV, as the empty folder shows below.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--help"}, usage_text()},      {{"-h"}, usage_text()},
      {{"/?"}, usage_text()},          {{"OUT.wav", "/track=1", "/?"}, usage_text()},
      {{"--version"}, version_text()},
  };
  for (const auto& [args, out] : cases) {
    ProgramRun run;
    run.argv = {cdclip_path()};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.cwd = dir.path();
    // Neither waits for the settings to be right: the usage says what they take.
    run.env = {{"CDCLIP_ACCURATERIP", "yes"}};
    const ProgramResult r = run_program(run);
    EXPECT_EQ(r.exit_code, 0) << args.back() << r.err;
    EXPECT_EQ(r.out, out) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
  // The cases above compare with version_text() itself, so its form needs a check of its own.
  EXPECT_TRUE(std::regex_match(version_text(),
                               std::regex("cdclip \\(tunecut\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version_text();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // A usage that cannot be written is no success.
  ProgramRun full;
  // sh takes the argument after the script as $0, which keeps the path out of the quoted text;
  // exec makes the exit code cdclip's own, and writes to /dev/full fail as on a full disk.
  full.argv = {"/bin/sh", "-c", "exec \"$0\" --help >/dev/full", cdclip_path()};
  const ProgramResult r = run_program(full);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "cdclip: cannot write to standard output\n");
}

// Starts cdclip with standard error on `err_fd` and gives its process id.
pid_t start_cdclip(const TempDir& dir, const std::string& cue, const std::string& wav, int err_fd) {
  const std::string path = cdclip_path();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // _exit ends the child at once: exit would run the test program's exit handlers and flush its
    // copied buffers a second time. 126 and 127 tell a failed start from cdclip's own codes.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::setenv("CDCLIP_DEVICE", cue.c_str(), 1);
    // Signals that the test runner ignores would stay ignored across exec, so their default
    // actions are put back before it. Standard input and output go to /dev/null; standard error is
    // the caller's.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err_fd, 2);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execl(path.c_str(), path.c_str(), wav.c_str(), "/track=1", "/wav", nullptr);
    ::_exit(127);
  }
  return pid;
}

bool holds_temporary_file(const TempDir& dir) {
  for (const auto& name : names_in(dir.path()))
    if (name.starts_with(".T.wav.")) return true;
  return false;
}

TEST(CdclipProgram, ASignalDuringTheCopyLeavesNoWavAndNoTemporaryFile) {
  TempDir dir;
  // Six minutes, 27000 sectors, so that the copy runs long enough to be caught in its middle.
  const auto files =
      write_disc_image(dir.path(), {{6 * 60 * sectors_per_second}, {}, "disc.cue", ""});
  const int null = ::open("/dev/null", O_WRONLY);
  for (int signal_number : {SIGINT, SIGTERM}) {
    bool caught_midway = false;
    // Catching the copy midway is a race with it, so a run that ended too early is tried again, up
    // to five times.
    for (int attempt = 0; attempt < 5 && !caught_midway; ++attempt) {
      const pid_t pid = start_cdclip(dir, files.cue.string(), "T.wav", null);
      // Hold the copy still as soon as its temporary file is there, then signal it.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!holds_temporary_file(dir) && std::chrono::steady_clock::now() < give_up) {
        int status;
        // A copy that has ended will not show its temporary file any more; WNOHANG asks without
        // waiting, so the loop goes on while it runs.
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ::kill(pid, SIGSTOP);
      // Stopped, the process cannot finish between the two looks. A signal sent now waits until
      // SIGCONT lets the process go on, so it meets the copy in the state seen here.
      caught_midway = holds_temporary_file(dir) && !dir.exists("T.wav");
      ::kill(pid, signal_number);
      ::kill(pid, SIGCONT);
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (caught_midway) {
        // Ended by the signal itself, not by an exit code, so that a shell sees an interrupted
        // program.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal_number);
      }
      // An attempt that came too late leaves a whole WAV; it goes, so that the next one starts
      // from the same folder. A file that is not there is no error for remove.
      std::filesystem::remove(dir / "T.wav");
      EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.cue", "disc.bin"}));
    }
    EXPECT_TRUE(caught_midway) << "the copy always ended before the signal";
  }
  ::close(null);
}

// Progress never fails the copy: with nobody left to read standard error the track is
// copied whole and cdclip ends well, not by SIGPIPE after the copy or in its middle.
TEST(CdclipProgram, AReaderOfStandardErrorThatWentAwayLeavesTheCopyWhole) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {{10 * sectors_per_second}, {}, "disc.cue", ""});
  // With the reading end closed before the start, the child's first write to standard error
  // already fails; start_cdclip gives SIGPIPE its default action, which would kill a program that
  // does not handle it.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const pid_t pid = start_cdclip(dir, files.cue.string(), "T.wav", fds[1]);
  ::close(fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.cue", "disc.bin", "T.wav"}));
}

TEST(CdclipProgram, AFullDiskFailsAndLeavesNoFile) {
  TempDir dir;
  // 750 sectors of 2352 bytes are 1764000, more than the 1048576 bytes of the file system mounted
  // below, so the disk fills during the copy.
  const auto files = write_disc_image(dir.path(), {{10 * sectors_per_second}, {}, "disc.cue", ""});
  std::filesystem::create_directory(dir / "small");
  const std::string small = (dir / "small").string();
  if (::mount("cdclip-test", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  const ProgramResult r = run_cdclip(dir, files.cue.string(), "small/T.wav", "1");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "cdclip: cannot write small/T.wav: No space left on device\n");
  // Looked at before the unmount: afterwards the path is the bare folder under the mount, empty
  // whatever the program left.
  EXPECT_TRUE(std::filesystem::is_empty(small));
  ::umount(small.c_str());
}

TEST(CdclipProgram, AFileSizeLimitFailsLikeAFullDisk) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {{10 * sectors_per_second}, {}, "disc.cue", ""});
  ProgramRun run;
  // The limit passes through exec to cdclip. Going over it raises SIGXFSZ, which kills by default,
  // so the expected exit code and message need the program to outlive the signal and see the write
  // fail.
  run.argv = {"/bin/sh", "-c", "ulimit -f 200 && exec \"$0\" T.wav /track=1", cdclip_path()};
  run.cwd = dir.path();
  run.env["CDCLIP_DEVICE"] = files.cue.string();
  const ProgramResult r = run_program(run);
  EXPECT_EQ(r.exit_code, 1) << "signal " << r.term_signal;
  EXPECT_EQ(r.err, "cdclip: cannot write T.wav: File too large\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disc.cue", "disc.bin"}));
}

TEST(CdclipProgram, ShowsProgressOnATerminal) {
  TempDir dir;
  const auto files = write_disc_image(dir.path(), {disc_lengths, {}, "disc.cue", ""});
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = start_cdclip(dir, files.cue.string(), "T.wav", slave);
  ::close(slave);
  std::string screen;
  char buffer[4096];
  // Read to the end before the wait: a child that fills the terminal's buffer would block and not
  // exit. The loop can end because the parent closed its own slave side above; Linux then reports
  // the child's last close as a read error, which stops it like an end of file.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, n);
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  // The bar is drawn in place with carriage returns; the final line clears it.
  EXPECT_NE(screen.find("\rTrack 01 [------------------------------]   0%"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\rTrack 01 [##############################] 100%"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\r\x1b[KTrack 01: T.wav, 80 sectors (0:01.06), CRC32 "), std::string::npos)
      << screen;
}

}  // namespace
}  // namespace tunecut::cdclip
