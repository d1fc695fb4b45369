// cdclip as a program on what it may meet in place of a disc image: FIFOs, devices,
// folders, links, NRG-like files made to crash libcdio and a few hundred mutations of
// them; an earlier WAV kept by failed copies; two copies of one name at once; leftovers
// of killed copies and of their temporary folders swept by the next run. Every run has a
// time limit: a run that outlives it is a hang and fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/nrg_image.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using namespace nrg_test;
using tunecut::testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr auto time_limit = std::chrono::seconds(10);

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::string wav_of(const std::string& audio_bytes) {
  const auto header = wav_header(static_cast<std::uint32_t>(audio_bytes.size()));
  return std::string(header.begin(), header.end()) + audio_bytes;
}

std::string expected_wav(int track, std::int32_t sectors) { return wav_of(audio(track, sectors)); }

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct Started {
  pid_t pid = -1;
  int err = -1;  // read end of the program's standard error
};

struct Ended {
  int exit_code = -1;  // -1: ended by a signal, or hung
  int term_signal = 0;
  bool hung = false;
  std::string err;
  double seconds = 0;  // from the start, or from `since` for end_of()
};

// Starts cdclip in `dir` on `device`, with `env` set and the stop signals at their
// defaults; `shell` runs it through sh -c with that prefix (for ulimit).
Started start(const std::filesystem::path& dir, const std::string& device, const std::string& wav,
              int track, const std::map<std::string, std::string>& env = {},
              const std::string& shell = "") {
  const std::string cdclip = tunecut::testing::program_path("cdclip").string();
  const std::string track_arg = "/track=" + std::to_string(track);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("CDCLIP_DEVICE", device.c_str(), 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(fds[1], 2);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (shell.empty()) {
      ::execl(cdclip.c_str(), cdclip.c_str(), wav.c_str(), track_arg.c_str(), "/wav", nullptr);
    } else {
      const std::string line = shell + " && exec \"$0\" \"$1\" \"$2\" /wav";
      ::execl("/bin/sh", "sh", "-c", line.c_str(), cdclip.c_str(), wav.c_str(), track_arg.c_str(),
              nullptr);
    }
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Waits for the program to end, at most the time limit from `since`; then it is killed
// and reported as hung.
Ended end_of(Started s, Clock::time_point since = Clock::now()) {
  Ended e;
  const auto deadline = since + time_limit;
  bool open = true;
  int status = 0;
  for (;;) {
    if (open) {
      pollfd p{s.err, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(s.err, buffer, sizeof buffer);
        if (n > 0)
          e.err.append(buffer, static_cast<std::size_t>(n));
        else
          open = false;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!open && ::waitpid(s.pid, &status, WNOHANG) == s.pid) break;
    if (Clock::now() > deadline) {
      ::kill(s.pid, SIGKILL);
      ::waitpid(s.pid, &status, 0);
      e.hung = true;
      break;
    }
  }
  ::close(s.err);
  e.seconds = std::chrono::duration<double>(Clock::now() - since).count();
  if (!e.hung && WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
  if (!e.hung && WIFSIGNALED(status)) e.term_signal = WTERMSIG(status);
  return e;
}

Ended run(const std::filesystem::path& dir, const std::string& device, int track = 1,
          const std::map<std::string, std::string>& env = {}) {
  const auto started = Clock::now();
  return end_of(start(dir, device, "T.wav", track, env), started);
}

std::string how(const Ended& e) {
  if (e.hung) return "hung";
  if (e.term_signal)
    return "signal " + std::to_string(e.term_signal) + " (" + strsignal(e.term_signal) + ")";
  return "exit " + std::to_string(e.exit_code) + ": " + e.err;
}

// The temporary files of copies in `dir`.
std::set<std::string> temporaries_in(const std::filesystem::path& dir) {
  std::set<std::string> found;
  for (const auto& name : names_in(dir))
    if (name.starts_with(".") && name.find(".wav.") != std::string::npos) found.insert(name);
  return found;
}

// Waits until a copy in `dir` writes into its temporary file (one not in `before`), then
// stops it where it is. A file that is there but still empty may not be locked yet (the
// copy makes it, then locks it, then writes), and another copy's sweep would take it.
bool stop_midway(const std::filesystem::path& dir, pid_t pid,
                 const std::set<std::string>& before = {}) {
  const auto give_up = Clock::now() + time_limit;
  const auto has_new = [&] {
    for (const std::string& name : temporaries_in(dir)) {
      std::error_code ec;
      if (!before.contains(name) && std::filesystem::file_size(dir / name, ec) > 0 && !ec)
        return true;
    }
    return false;
  };
  while (!has_new() && Clock::now() < give_up) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::kill(pid, SIGSTOP);
  return has_new();
}

// A copy of track 1 into `wav` stopped while it writes its temporary file. A copy can end
// before the test sees its file on a loaded machine (a build and other test programs
// beside it kept the test from running for whole copies, five in a row): it is then made
// again, up to twenty times.
Started start_stopped_midway(const std::filesystem::path& dir, const std::string& device,
                             const std::string& wav, const std::map<std::string, std::string>& env,
                             const std::set<std::string>& before) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const Started copy = start(dir, device, wav, 1, env);
    if (stop_midway(dir, copy.pid, before)) return copy;
    end_of(copy);
    std::filesystem::remove(dir / wav);
  }
  return {};
}

// The NRG-like files that crashed libcdio's probe: 20 bytes, a chunk's name and an empty
// length, then the 64-bit signature pointing at the file's first byte; and their kin.
std::vector<std::pair<std::string, std::string>> crashing_nrg_files() {
  return {
      {"cd-text", "CDTX" + be32(0) + "NER5" + be64(0)},
      {"cue table", "CUEX" + be32(0) + "NER5" + be64(0)},
      {"old cue table", "CUES" + be32(0) + "NER5" + be64(0)},
      {"32-bit signature", "CDTX" + be32(0) + "ABCD" + "NERO" + be32(0)},
      {"footer far away", "CUEX" + be32(0) + "NER5" + be64(~0ULL)},
      {"chunk longer than the file", "CDTX" + be32(0xfffffff0) + "NER5" + be64(0)},
      {"signature alone", std::string("NER5") + be64(0)},
  };
}

TEST(CdclipHostile, EveryInputEndsInAnExactCopyOrOneReasonNeverASignalOrAHang) {
  TempDir dir;
  const std::vector<std::int32_t> lengths = {30, 40, 35};
  const auto disc = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  const std::string bin = disc.bin.string();
  const auto in = [&](const std::string& name) { return (dir / name).string(); };

  // FIFOs: one nobody writes to, one held open by a writer that never writes.
  ::mkfifo(in("fifo").c_str(), 0600);
  ::mkfifo(in("fifo.cue").c_str(), 0600);
  ::mkfifo(in("fifo.bin").c_str(), 0600);
  ::mkfifo(in("held.cue").c_str(), 0600);
  const int writer = ::open(in("held.cue").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::filesystem::create_directory(dir / "folder.cue");
  std::filesystem::create_symlink(disc.cue, dir / "link.cue");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.cue");
  std::filesystem::create_symlink(disc.bin, dir / "linked.bin");
  // A cue sheet and its FILE: the file is a FIFO, a device, a folder, or a link to the BIN.
  const auto cue_naming = [&](const std::string& cue, const std::string& file) {
    std::string text = "FILE \"" + file + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    write_file(dir / cue, text);
    return in(cue);
  };
  write_file(dir / "toc-fifo.toc", "CD_DA\nTRACK AUDIO\nFILE \"fifo.bin\" 0\n");
  write_file(dir / "tao.nrg", track_at_once_image(lengths[0]));
  write_file(dir / "tao32.nrg", track_at_once_image(lengths[0], false));
  write_file(dir / "dao.nrg", disc_at_once_image(lengths));
  // A BIN whose cue sheet of the same name, which libcdio opens by itself, is a FIFO.
  ::mkfifo(in("lonely.cue").c_str(), 0600);
  std::filesystem::copy_file(disc.bin, dir / "lonely.bin");

  const auto not_regular = [](const std::string& what, const std::string& path) {
    return "cdclip: " + what + " " + path + " is not a regular file\n";
  };
  const struct {
    std::string what, device;
    int track;
    std::string wav, err;  // the exact WAV, or the one line of a refusal
  } cases[] = {
      {"the cue sheet", disc.cue.string(), 2, expected_wav(2, lengths[1]), ""},
      {"a link to the cue sheet", in("link.cue"), 3, expected_wav(3, lengths[2]), ""},
      {"a FIFO without a writer", in("fifo"), 1, "", not_regular("the disc image", in("fifo"))},
      {"a FIFO cue sheet", in("fifo.cue"), 1, "", not_regular("the cue sheet", in("fifo.cue"))},
      {"a FIFO with a silent writer", in("held.cue"), 1, "",
       not_regular("the cue sheet", in("held.cue"))},
      {"/dev/null", "/dev/null", 1, "", not_regular("the disc image", "/dev/null")},
      {"/dev/zero", "/dev/zero", 1, "", not_regular("the disc image", "/dev/zero")},
      {"a link to /dev/zero", in("zero.cue"), 1, "", not_regular("the cue sheet", in("zero.cue"))},
      {"a folder", in("folder.cue"), 1, "", not_regular("the cue sheet", in("folder.cue"))},
      {"a BIN whose cue sheet is a FIFO", in("lonely.bin"), 1, "",
       not_regular("the cue sheet", in("lonely.cue"))},
      {"a TOC whose FILE is a FIFO", in("toc-fifo.toc"), 1, "",
       not_regular("the data file", in("fifo.bin"))},
      {"a NRG image, track at once", in("tao.nrg"), 1, expected_wav(1, lengths[0]), ""},
      {"a NRG image, 32-bit footer", in("tao32.nrg"), 1, expected_wav(1, lengths[0]), ""},
      {"a NRG image, disc at once", in("dao.nrg"), 2, expected_wav(2, lengths[1]), ""},
      {"a NRG image, disc at once, last", in("dao.nrg"), 3, expected_wav(3, lengths[2]), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "T.wav");
    const Ended e = run(dir.path(), c.device, c.track);
    ASSERT_FALSE(e.hung || e.term_signal) << how(e);
    if (c.err.empty()) {
      EXPECT_EQ(e.exit_code, 0) << e.err;
      EXPECT_TRUE(dir.read("T.wav") == c.wav) << "not the track's exact copy";
    } else {
      EXPECT_EQ(e.exit_code, 1);
      EXPECT_EQ(e.err, c.err);
      EXPECT_FALSE(dir.exists("T.wav"));
      EXPECT_LT(e.seconds, 2.0) << "a refusal that waited";
    }
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
  }

  // A FILE that is a FIFO, a device or a folder is refused; one that links to the BIN is read.
  const struct {
    std::string file;
    bool ok;
  } files[] = {{"fifo.bin", false},  {"held.cue", false},   {"/dev/null", false},
               {"/dev/zero", false}, {"folder.cue", false}, {"linked.bin", true}};
  for (const auto& f : files) {
    SCOPED_TRACE("FILE " + f.file);
    std::filesystem::remove(dir / "T.wav");
    const Ended e = run(dir.path(), cue_naming("names.cue", f.file), 1);
    ASSERT_FALSE(e.hung || e.term_signal) << how(e);
    EXPECT_EQ(e.exit_code, f.ok ? 0 : 1) << e.err;
    EXPECT_LT(e.seconds, 2.0);
    if (f.ok) {
      const std::string whole = tunecut::testing::read_file(disc.bin);
      EXPECT_TRUE(dir.read("T.wav") == wav_of(whole));
    } else {
      EXPECT_TRUE(e.err.starts_with("cdclip: ") && e.err.ends_with("\n") &&
                  e.err.find('\n') == e.err.size() - 1)
          << e.err;
    }
  }
  ::close(writer);

  // The NRG-like files that crashed the probe, under the names a user may give them.
  for (const auto& [what, bytes] : crashing_nrg_files()) {
    for (const char* name : {"x.nrg", "x", "x.iso", "x.bin", "x.cue", "x.toc"}) {
      SCOPED_TRACE(what + " as " + name);
      write_file(dir / name, bytes);
      const Ended e = run(dir.path(), in(name));
      ASSERT_FALSE(e.hung || e.term_signal) << how(e);
      EXPECT_EQ(e.exit_code, 1);
      // A name ending in .cue is read as a cue sheet, by cdclip's own reader, which names
      // the line it refuses (the NUL bytes of binary files); one ending in .toc must be text
      // before libcdio reads it as a TOC file.
      const std::string n = name;
      const std::string what = n.ends_with(".cue")   ? "the cue sheet "
                               : n.ends_with(".toc") ? "the TOC file "
                                                     : "the disc image ";
      const std::string named = "cdclip: " + what + in(name);
      EXPECT_TRUE(e.err.starts_with(named + " ") || e.err.starts_with(named + ", line ")) << e.err;
      std::filesystem::remove(dir / name);
    }
  }
}

// A few hundred NRG-like files, each a known image or crashing file with a few bytes of
// its footer changed, cut short or lengthened: every run ends by itself, and a copy that
// succeeds holds bytes that the file holds.
TEST(CdclipHostile, MutatedNrgFilesNeverCrashHangOrInventAudio) {
  TempDir dir;
  std::vector<std::string> seeds = {track_at_once_image(12), track_at_once_image(12, false),
                                    disc_at_once_image({8, 9})};
  for (const auto& [what, bytes] : crashing_nrg_files()) seeds.push_back(bytes);
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int copies = 0;
  for (int i = 0; i < 300; ++i) {
    std::string file = seeds[next() % seeds.size()];
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < changes && !file.empty(); ++k) {
      const std::size_t at = file.size() - 1 - next() % std::min<std::size_t>(file.size(), 400);
      switch (next() % 4) {
        case 0:
          file[at] = static_cast<char>(next());
          break;  // any byte
        case 1:
          file[at] = static_cast<char>(file[at] ^ (1 << (next() % 8)));
          break;  // one bit
        case 2:
          file[at] = static_cast<char>(next() % 2 ? 0xff : 0);
          break;  // a limit
        default:
          if (file.size() > 8) file.erase(at, 1 + next() % 8);
          break;  // cut
      }
    }
    write_file(dir / "m.nrg", file);
    std::filesystem::remove(dir / "T.wav");
    const int track = 1 + static_cast<int>(next() % 2);
    const Ended e = run(dir.path(), (dir / "m.nrg").string(), track);
    ASSERT_FALSE(e.hung || e.term_signal) << "mutation " << i << ": " << how(e);
    ASSERT_TRUE(e.exit_code == 0 || e.exit_code == 1) << how(e);
    if (e.exit_code == 1) {
      EXPECT_TRUE(e.err.starts_with("cdclip: ") && e.err.find('\n') == e.err.size() - 1) << e.err;
      continue;
    }
    ++copies;
    const std::string wav = dir.read("T.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_NE(file.find(wav.substr(44)), std::string::npos)
        << "mutation " << i << ": audio the file does not hold";
  }
  EXPECT_GT(copies, 0) << "no mutation left a readable image";
}

TEST(CdclipHostile, TocFilesThatNameTheirFolderAreRefusedBeforeLibcdioReadsThem) {
  // libcdio's TOC reader divided by zero (SIGFPE) on a data file that is the TOC file's own
  // folder: named empty, or cut short by a NUL byte, which libcdio's C strings end at.
  TempDir dir;
  const std::string toc = (dir / "x.toc").string();
  const struct {
    std::string what, text, err;
  } cases[] = {
      {"a NUL in a name",
       std::string("CD_DA\n\nTRACK \0\0\0\0\nFILE \"\0ima\0\0UA\0\377D\0\377\377\377", 39),
       "cdclip: the TOC file " + toc + " is not a text file\n"},
      {"an empty name", "CD_DA\nTRACK AUDIO\nFILE \"\" 0\n",
       "cdclip: the data file " + dir.path().string() + "/ is not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "x.toc", c.text);
    const Ended e = run(dir.path(), toc);
    ASSERT_FALSE(e.hung || e.term_signal) << how(e);
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(e.err, c.err);
  }
}

TEST(CdclipHostile, AFailedCopyAndAStoppedCopyKeepTheEarlierWav) {
  TempDir dir;
  const auto disc =
      write_disc_image(dir.path(), {{6 * 60 * sectors_per_second}, {}, "disc.cue", ""});
  const std::string earlier = "an earlier, good copy";
  dir.write("T.wav", earlier);

  // A file size limit fails the copy halfway.
  const Ended failed =
      end_of(start(dir.path(), disc.cue.string(), "T.wav", 1, {}, "ulimit -f 2000"));
  EXPECT_EQ(failed.exit_code, 1) << how(failed);
  EXPECT_EQ(failed.err, "cdclip: cannot write T.wav: File too large\n");
  EXPECT_EQ(dir.read("T.wav"), earlier);
  EXPECT_TRUE(temporaries_in(dir.path()).empty());

  // Each stop signal, caught while the copy writes: it ends by that signal within a
  // second, and only its temporary file goes.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    const Started s = start(dir.path(), disc.cue.string(), "T.wav", 1);
    ASSERT_TRUE(stop_midway(dir.path(), s.pid)) << "the copy ended before the signal";
    ::kill(s.pid, signal_number);
    const auto signalled = Clock::now();
    ::kill(s.pid, SIGCONT);
    const Ended e = end_of(s, signalled);
    EXPECT_EQ(e.term_signal, signal_number) << how(e);
    EXPECT_LT(e.seconds, 1.0);
    EXPECT_EQ(e.err, "cdclip: stopped; T.wav not written\n");
    EXPECT_EQ(dir.read("T.wav"), earlier);
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
  }
}

TEST(CdclipHostile, TwoCopiesOfOneNameAtOnceLeaveOneCompleteFile) {
  TempDir dir;
  const std::vector<std::int32_t> lengths = {60 * sectors_per_second, 50 * sectors_per_second};
  const auto disc = write_disc_image(dir.path(), {lengths, {}, "disc.cue", ""});
  // Two good copies of different tracks: the name holds one of them whole.
  for (int round = 0; round < 3; ++round) {
    const Started a = start(dir.path(), disc.cue.string(), "T.wav", 1);
    const Started b = start(dir.path(), disc.cue.string(), "T.wav", 2);
    const Ended ea = end_of(a), eb = end_of(b);
    ASSERT_EQ(ea.exit_code, 0) << how(ea);
    ASSERT_EQ(eb.exit_code, 0) << how(eb);
    const std::string wav = dir.read("T.wav");
    EXPECT_TRUE(wav == expected_wav(1, lengths[0]) || wav == expected_wav(2, lengths[1]));
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
  }
  // A good copy and one that fails beside it: the good one stays.
  std::filesystem::remove(dir / "T.wav");
  // The failing one is the longer track, cut off near its end, after the good one is done.
  const Started good = start(dir.path(), disc.cue.string(), "T.wav", 2);
  const Started bad = start(dir.path(), disc.cue.string(), "T.wav", 1, {}, "ulimit -f 20000");
  const Ended eg = end_of(good), eb = end_of(bad);
  EXPECT_EQ(eg.exit_code, 0) << how(eg);
  EXPECT_EQ(eb.exit_code, 1) << how(eb);
  EXPECT_TRUE(dir.read("T.wav") == expected_wav(2, lengths[1]));
  EXPECT_TRUE(temporaries_in(dir.path()).empty());
}

TEST(CdclipHostile, TheNextCopySweepsWhatKilledCopiesLeftAndSparesOneBeingWritten) {
  TempDir dir, temp;
  // A cue sheet whose BIN has another name, read without a temporary folder: then no
  // folder is held.
  const auto disc = write_disc_image(
      dir.path(), {{6 * 60 * sectors_per_second, 40}, {}, "album.cue", "Album (2001).bin"});
  const std::map<std::string, std::string> env = {{"TMPDIR", temp.path().string()}};

  // A copy stopped halfway holds its file and its folder.
  const Started held = start_stopped_midway(dir.path(), disc.cue.string(), "B.wav", env, {});
  ASSERT_NE(held.pid, -1) << "every copy ended before it could be stopped";
  const std::set<std::string> held_file = temporaries_in(dir.path());
  const std::set<std::string> held_folders = names_in(temp.path());
  ASSERT_EQ(held_file.size(), 1u);

  // A copy killed halfway leaves its temporary file and its temporary folder.
  const Started killed =
      start_stopped_midway(dir.path(), disc.cue.string(), "A.wav", env, held_file);
  ASSERT_NE(killed.pid, -1) << "every copy ended before it could be stopped";
  ::kill(killed.pid, SIGKILL);
  EXPECT_EQ(end_of(killed).term_signal, SIGKILL);
  EXPECT_EQ(temporaries_in(dir.path()).size(), 2u);
  if (!held_folders.empty()) {
    EXPECT_EQ(names_in(temp.path()).size(), 2u);  // its folder too
  }

  // The next copy in the folder removes what the killed one left, and nothing else.
  const Ended next = run(dir.path(), disc.cue.string(), 2, env);
  ASSERT_EQ(next.exit_code, 0) << how(next);
  EXPECT_EQ(temporaries_in(dir.path()), held_file);
  EXPECT_EQ(names_in(temp.path()), held_folders);

  ::kill(held.pid, SIGCONT);
  const Ended finished = end_of(held);
  EXPECT_EQ(finished.exit_code, 0) << how(finished);
  EXPECT_TRUE(dir.read("B.wav") == expected_wav(1, 6 * 60 * sectors_per_second));
  EXPECT_TRUE(temporaries_in(dir.path()).empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace tunecut::cdclip
