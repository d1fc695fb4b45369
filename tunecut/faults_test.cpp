// The whole tool when things go wrong around it: an interpreter that cannot start or that
// dies, an extractor that dies, Ctrl-C in the middle of a real rip, a full or read-only
// working folder, and two runs at once. Real processes, real files, real mounts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "testing/processes_in.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/vterm_screen.h"
#include "tunecut/expected_output_test.h"

namespace tunecut {
namespace {

namespace fs = std::filesystem;
using testing::error_report;
using testing::names_in;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::ScrollRegion;
using testing::TempDir;
using testing::TerminalProgram;
using testing::untrapped_illegal_function_call;
using testing::VtermScreen;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr size_t sector_bytes = 2352;
constexpr size_t wav_header_bytes = 44;

std::string error_line(const std::string& track, const std::string& speed = "4") {
  return "Error on command CDCLIP TRACK" + track + ".wav /track=" + track +
         " /wav /speed=" + speed + "\r\n";
}

bool holds_temporary_wav(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".TRACK")) return true;
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder mounted over for one test; unmounted when the test ends, before the folder is
// removed.
class Mount {
 public:
  explicit Mount(fs::path at) : at_(std::move(at)) {}
  ~Mount() {
    if (mounted_) ::umount(at_.c_str());
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool tmpfs(const std::string& options) {
    mounted_ = ::mount("tunecut-test", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }
  // The folder itself again, read-only: no write reaches it, whoever asks.
  bool read_only() {
    mounted_ = ::mount(at_.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    return mounted_ &&
           ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(tools_);
  }

  fs::path tool(const std::string& name, const std::string& body) {
    return dir_.write("tools/" + name, "#!/bin/sh\n" + body, fs::perms::owner_all);
  }

  // tunecut in the work folder, with batchsh beside it and the tools folder first on PATH.
  ProgramResult tunecut(const std::vector<std::string>& args, const Env& env = {},
                        const fs::path& cwd = {}) {
    ProgramRun run = testing::built_program("tunecut", args, cwd.empty() ? work_ : cwd);
    run.env = {{"COMSPEC", std::nullopt},
               {"NO87", std::nullopt},
               {"PATH", tools_.string() + ":" + testing::bin_dir().string() + ":/usr/bin:/bin"}};
    for (const auto& [k, v] : env) run.env[k] = v;
    return testing::run_program(run);
  }

  // A disc image of `tracks` tracks of about `seconds` each in the test folder; the
  // extent of every track in the .bin, in bytes.
  std::map<int, std::pair<size_t, size_t>> make_disc(int tracks, double seconds) {
    ProgramRun make;
    make.argv = {testing::program_path("make_disc_image").string(),
                 "--tracks",
                 std::to_string(tracks),
                 "--seconds",
                 std::to_string(seconds),
                 (dir_ / "disc.cue").string()};
    ProgramResult made = testing::run_program(make);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::map<int, std::pair<size_t, size_t>> extents;
    for (const std::string& line : lines_of(made.out)) {
      int track = 0;
      size_t start = 0, sectors = 0;
      // make_disc_image's own lines: the three fields are there or the line is skipped.
      // NOLINTNEXTLINE(cert-err34-c)
      if (std::sscanf(line.c_str(), "track %d: start %zu, sectors %zu", &track, &start, &sectors) ==
          3)
        extents[track] = {start * sector_bytes, sectors * sector_bytes};
    }
    return extents;
  }

  std::string disc_bytes(const std::pair<size_t, size_t>& extent) const {
    std::ifstream bin(dir_ / "disc.bin", std::ios::binary);
    std::string bytes(extent.second, '\0');
    bin.seekg(static_cast<std::streamoff>(extent.first));
    bin.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  std::string wav_data(const fs::path& wav) const {
    std::string bytes = testing::read_file(wav);
    return bytes.size() < wav_header_bytes ? "" : bytes.substr(wav_header_bytes);
  }

  std::string log() const { return testing::read_file(work_ / "tunecut.log"); }

  TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path tools_ = dir_ / "tools";
};

TEST_F(Faults, AnInterpreterThatCannotStartGivesErrorFiveThenTheUntrappedReport) {
  struct Case {
    const char* what;
    fs::path comspec;
  };
  const fs::path records = dir_ / "ran";
  const std::string body = "echo \"$@\" >> '" + records.string() + "'\n";
  const std::vector<Case> cases = {
      {"no execute permission", dir_.write("plain.sh", "#!/bin/sh\n" + body)},
      {"a folder", tools_},
      {"no program format", dir_.write("garbage",
                                       "\x7f"
                                       "ELF not really\n" +
                                           body,
                                       fs::perms::owner_all)},
  };
  for (const Case& c : cases) {
    ProgramResult r = tunecut({"4", "1"}, {{"COMSPEC", c.comspec.string()}});
    EXPECT_EQ(r.exit_code, 0) << c.what;
    ASSERT_EQ(r.out.substr(0, error_report(5).size()), error_report(5)) << c.what;
    EXPECT_TRUE(
        std::regex_match(r.out.substr(error_report(5).size()), untrapped_illegal_function_call()))
        << c.what << ": " << r.out;
    EXPECT_FALSE(fs::exists(records)) << c.what;
    // The cleanup command needs the interpreter as well: the script stays behind until
    // the next run replaces and deletes it.
    EXPECT_EQ(names_in(work_), std::vector<std::string>{"$$$TMP$$.BAT"}) << c.what;
  }
}

TEST_F(Faults, AnInterpreterKilledByASignalEndsOnlyItsTrack) {
  const fs::path records = dir_ / "ran";
  const fs::path comspec = tool("dies.sh", "echo \"$2\" >> '" + records.string() +
                                               "'\n"
                                               "ulimit -c 0\n"
                                               "case \"$2\" in\n"
                                               "  *TRACK001*) kill -KILL $$;;\n"
                                               "  *TRACK002*) kill -SEGV $$;;\n"
                                               "esac\n");
  ProgramResult r = tunecut({"4", "1-3"}, {{"COMSPEC", comspec.string()}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testing::read_file(records),
            "$$$TMP$$.bat TRACK001.wav 001 4\n"
            "$$$TMP$$.bat TRACK002.wav 002 4\n"
            "$$$TMP$$.bat TRACK003.wav 003 4\n"
            "if exist $$$TMP$$.BAT DEL $$$TMP$$.BAT\n");
}

TEST_F(Faults, AnExtractorKilledByASignalIsLoggedAsFailedAndTheNextTrackFollows) {
  for (const char* signal_name : {"SEGV", "KILL", "TERM", "ABRT"}) {
    fs::remove(work_ / "tunecut.log");
    for (const auto& name : names_in(work_)) fs::remove(work_ / name);
    tool("cdclip", std::string("ulimit -c 0\n") + "case \"$1\" in TRACK001.wav) kill -" +
                       signal_name +
                       " $$;; esac\n"
                       "echo audio > \"$1\"\n");
    ProgramResult r = tunecut({"4", "1,2"});
    EXPECT_EQ(r.exit_code, 0) << signal_name;
    EXPECT_EQ(r.out, "") << signal_name;
    EXPECT_EQ(log(), "Reading Track 001\r\n" + error_line("001") + "Reading Track 002\r\n")
        << signal_name;
    EXPECT_EQ(testing::read_file(work_ / "TRACK002.wav"), "audio\n") << signal_name;
  }
}

// The pid of the program `name` whose current folder is `folder`, 0 when none runs.
pid_t find_process(const fs::path& folder, const std::string& name) {
  const std::vector<pid_t> found = testing::processes_in(folder, name);
  return found.empty() ? 0 : found.front();
}

// The field `name` of the process's status ("State", "ShdPnd", ...), "" when it has gone.
std::string process_status(pid_t pid, const std::string& name) {
  for (const std::string& line :
       lines_of(testing::read_file("/proc/" + std::to_string(pid) + "/status")))
    if (line.starts_with(name + ":")) return line.substr(name.size() + 2);
  return "";
}

// Stops the process and waits until it stands still: a stop signal takes effect only
// when the process next looks at its signals.
void stop_process(pid_t pid) {
  ::kill(pid, SIGSTOP);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!process_status(pid, "State").starts_with("T") && !process_status(pid, "State").empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Whether a signal sent to the whole process waits for the stopped process.
bool signal_pending(pid_t pid, int signal_number) {
  const std::string pending = process_status(pid, "ShdPnd");
  return !pending.empty() && (std::stoull(pending, nullptr, 16) >> (signal_number - 1)) & 1;
}

TEST_F(Faults, CtrlCDuringARealRipStopsThatTrackAndTheNextIsCopied) {
  // Tracks long enough that the copy can be caught in the middle.
  const auto extents = make_disc(2, 300);
  ASSERT_EQ(extents.size(), 2u);
  const fs::path work = fs::canonical(work_);
  bool caught_midway = false;
  for (int attempt = 0; attempt < 5 && !caught_midway; ++attempt) {
    for (const auto& name : names_in(work)) fs::remove(work / name);
    VtermScreen screen(80, 25);
    TerminalProgram p;
    p.argv = {testing::program_path("tunecut").string(), "4", "1,2"};
    p.cwd = work;
    p.env = {{"COMSPEC", std::nullopt},
             {"NO87", std::nullopt},
             {"CDCLIP_DEVICE", (dir_ / "disc.cue").string()},
             {"PATH", testing::bin_dir().string() + ":/usr/bin:/bin"}};
    screen.start(p);
    // Hold the extractor still once its temporary file stands, then type Ctrl-C: the
    // terminal sends SIGINT to the whole foreground group, as when a user presses it.
    pid_t cdclip = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up && !fs::exists(work / "TRACK001.wav")) {
      if (cdclip == 0) cdclip = find_process(work, "cdclip");
      if (cdclip != 0 && holds_temporary_wav(work)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (cdclip != 0) stop_process(cdclip);
    caught_midway = cdclip != 0 && holds_temporary_wav(work) && !fs::exists(work / "TRACK001.wav");
    if (caught_midway) {
      screen.type("\x03");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!signal_pending(cdclip, SIGINT) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(signal_pending(cdclip, SIGINT));
    }
    if (cdclip != 0) ::kill(cdclip, SIGCONT);
    ASSERT_EQ(screen.wait_for_exit(std::chrono::seconds(60)), 0);
    if (!caught_midway) continue;

    EXPECT_EQ(names_in(work), (std::vector<std::string>{"TRACK002.wav", "tunecut.log"}));
    EXPECT_TRUE(wav_data(work / "TRACK002.wav") == disc_bytes(extents.at(2))) << "track 2 differs";
    // The interrupted track is logged as failed; the screen says it was stopped.
    EXPECT_EQ(log(), "Reading Track 001\r\n" + error_line("001") + "Reading Track 002\r\n");
    EXPECT_NE(screen.text().find("cdclip: stopped; TRACK001.wav not written"), std::string::npos)
        << screen.text();
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.scroll_region(), (ScrollRegion{1, 25}));
  }
  EXPECT_TRUE(caught_midway) << "the copy of track 1 always ended before it could be caught";
}

TEST_F(Faults, AFullDiskWhileAWavIsWrittenLogsTheTrackAndLeavesNoFile) {
  // Room for the script, the log and one WAV of about 530 KB, not for a second one.
  const auto extents = make_disc(2, 3);
  ASSERT_EQ(extents.size(), 2u);
  Mount mount(work_);
  if (!mount.tmpfs("size=800k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  ProgramResult r = tunecut({"4", "1,2"}, {{"CDCLIP_DEVICE", (dir_ / "disc.cue").string()}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(log(), "Reading Track 001\r\nReading Track 002\r\n" + error_line("002"));
  EXPECT_EQ(names_in(work_), (std::vector<std::string>{"TRACK001.wav", "tunecut.log"}));
  EXPECT_TRUE(wav_data(work_ / "TRACK001.wav") == disc_bytes(extents.at(1))) << "track 1 differs";
}

TEST_F(Faults, AReadOnlyWorkingFolderGivesWriteProtectedDiskAndRunsNoTrack) {
  const fs::path records = dir_ / "ran";
  tool("cdclip", "echo \"$@\" >> '" + records.string() + "'\n");
  for (bool old_script : {false, true}) {
    if (old_script) {
      std::ofstream(work_ / "$$$tmp$$.bat") << "echo old >> hijacked.txt\r\n";
    }
    Mount mount(work_);
    if (!mount.read_only()) GTEST_SKIP() << "cannot mount the folder read-only here";
    ProgramResult r = tunecut({"4", "1,2"});
    EXPECT_EQ(r.exit_code, 0) << old_script;
    EXPECT_EQ(r.out, error_report(70)) << old_script;
    EXPECT_FALSE(fs::exists(records)) << old_script;
    // The cleanup cannot delete an old script either; the interpreter says so.
    EXPECT_EQ(r.err, old_script ? "Access denied\r\n" : "") << old_script;
    EXPECT_EQ(names_in(work_),
              old_script ? std::vector<std::string>{"$$$tmp$$.bat"} : std::vector<std::string>{})
        << old_script;
  }
}

// Writes an empty WAV at once, the fastest honest extractor.
constexpr const char* instant_extractor = ": > \"$1\"\n";

std::string reading_lines(int first, int last) {
  std::string lines;
  for (int t = first; t <= last; ++t) {
    char text[32];
    std::snprintf(text, sizeof text, "Reading Track %03d\r\n", t);
    lines += text;
  }
  return lines;
}

TEST_F(Faults, TwoRunsAtOnceInTwoFoldersKeepTheirOwnLogs) {
  tool("cdclip", instant_extractor);
  const fs::path other = dir_ / "other";
  fs::create_directory(other);
  auto first = std::async(std::launch::async, [&] { return tunecut({"4", "1-50"}); });
  auto second = std::async(std::launch::async, [&] { return tunecut({"8", "1-50"}, {}, other); });
  EXPECT_EQ(first.get().out, "");
  EXPECT_EQ(second.get().out, "");
  for (const fs::path& folder : {work_, other}) {
    EXPECT_EQ(testing::read_file(folder / "tunecut.log"), reading_lines(1, 50)) << folder;
    EXPECT_EQ(names_in(folder).size(), 51u) << folder;  // 50 WAV files and the log
  }
}

TEST_F(Faults, TwoRunsAtOnceInOneFolderTakeTurnsAndLoseNoTrack) {
  tool("cdclip", instant_extractor);
  auto first = std::async(std::launch::async, [&] { return tunecut({"4", "1-50"}); });
  auto second = std::async(std::launch::async, [&] { return tunecut({"8", "101-150"}); });
  ProgramResult a = first.get(), b = second.get();
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_EQ(b.exit_code, 0);

  // The second run waits for the first: every track of both runs is copied and logged
  // once, every line whole, each run's lines together and in its own order.
  const std::regex whole_line("Reading Track (00[1-9]|0[1-4][0-9]|050|1[0-4][0-9]|150)\r");
  std::vector<std::string> logged;
  for (const std::string& line : lines_of(log())) {
    ASSERT_TRUE(std::regex_match(line, whole_line)) << "[" << line << "]";
    logged.push_back(line.substr(14, 3));
  }
  std::vector<std::string> first_run, second_run;
  for (int t = 1; t <= 50; ++t) {
    char text[4];
    std::snprintf(text, sizeof text, "%03d", t);
    first_run.push_back(text);
    std::snprintf(text, sizeof text, "%03d", t + 100);
    second_run.push_back(text);
  }
  std::vector<std::string> one_then_other = first_run, other_then_one = second_run;
  one_then_other.insert(one_then_other.end(), second_run.begin(), second_run.end());
  other_then_one.insert(other_then_one.end(), first_run.begin(), first_run.end());
  EXPECT_TRUE(logged == one_then_other || logged == other_then_one);
  EXPECT_EQ(names_in(work_).size(), 101u);  // 100 WAV files and the log
  RecordProperty("tracks_logged", static_cast<int>(logged.size()));
}

}  // namespace
}  // namespace tunecut
