// The track loop's own cost: "tunecut 4 1-99" with an extractor that succeeds at once,
// against a shell loop that runs the same 99 extractor commands, side by side in one run.
// Prints the ratio and tunecut's own peak memory at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int tracks = 99;

fs::path bin_dir() {
  const char* dir = ::getenv("TUNECUT_BIN_DIR");
  return dir != nullptr ? dir : TUNECUT_BIN_DIR;
}

// A work folder, and a tools folder whose "cdclip" is the instant extractor.
struct Setup {
  fs::path root, work, tools;
  std::string path_env;
  bool ready = false;
  Setup() {
    char pattern[] = "/tmp/track-loop-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    work = root / "work";
    tools = root / "tools";
    fs::create_directories(work);
    fs::create_directories(tools);
    const fs::path extractor = bin_dir() / "instant_extractor";
    ready = fs::exists(extractor) && fs::exists(bin_dir() / "tunecut") &&
            fs::exists(bin_dir() / "batchsh");
    if (ready) fs::create_symlink(extractor, tools / "cdclip");
    path_env = "PATH=" + tools.string() + ":/usr/bin:/bin";
  }
  ~Setup() { fs::remove_all(root); }
};

const Setup& setup() {
  static const Setup the_setup;
  return the_setup;
}

struct Outcome {
  bool ok = false;
};

// Runs a program in the work folder, output to /dev/null, with the environment given on
// top of the bench's own (COMSPEC and NO87 removed).
Outcome run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env_strings(extra_env);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("COMSPEC=") || entry.starts_with("NO87=") || entry.starts_with("PATH="))
      continue;
    env_strings.push_back(entry);
  }
  std::vector<char*> env, args;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_strings(argv);
  for (auto& s : arg_strings) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, setup().work.c_str());
  pid_t pid;
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (rc != 0) return outcome;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}

std::map<std::string, double> seconds_per_run;

template <typename Run>
void measure(benchmark::State& state, const std::string& name, Run one_run) {
  if (!setup().ready) {
    state.SkipWithError("tunecut, batchsh or instant_extractor is not built");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!one_run()) {
      state.SkipWithError((name + " failed").c_str());
      return;
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    fs::remove(setup().work / "tunecut.log");
    state.ResumeTiming();
  }
  if (state.iterations() > 0) seconds_per_run[name] = total / state.iterations();
  state.counters["per_track"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * tracks,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string track_text(int track) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", track);
  return text;
}

// The whole tool: its track script, batchsh once per track, the extractor from there.
void BM_Tunecut(benchmark::State& state) {
  const std::string tunecut = (bin_dir() / "tunecut").string();
  measure(state, "tunecut 4 1-99", [&] {
    return run({tunecut, "4", "1-" + std::to_string(tracks)}, {setup().path_env}).ok;
  });
}

// The same 99 extractor commands from one shell, nothing else.
void BM_ShellLoop(benchmark::State& state) {
  std::string loop = "for i in";
  for (int t = 1; t <= tracks; ++t) loop += " " + track_text(t);
  loop += "; do cdclip TRACK$i.wav /track=$i /wav /speed=4; done";
  measure(state, "sh loop", [&] { return run({"/bin/sh", "-c", loop}, {setup().path_env}).ok; });
}

// The interpreter once per track as tunecut runs it, from a shell loop: the track script
// and batchsh without tunecut, so what tunecut itself adds shows.
void BM_ShellLoopThroughBatchsh(benchmark::State& state) {
  const fs::path script = setup().work / "$$$TMP$$.BAT";
  const fs::path kept = setup().root / "track-script";
  if (!fs::exists(kept)) {
    // The script exactly as tunecut writes it: a run without a track leaves none behind,
    // so take it from a run whose interpreter keeps a copy.
    std::ofstream(setup().root / "keep.sh")
        << "#!/bin/sh\n[ -f '$$$TMP$$.BAT' ] && cp '$$$TMP$$.BAT' '" << kept.string()
        << "'\nexit 0\n";
    fs::permissions(setup().root / "keep.sh", fs::perms::owner_all);
    run({(bin_dir() / "tunecut").string(), "4", "1"},
        {setup().path_env, "COMSPEC=" + (setup().root / "keep.sh").string()});
  }
  fs::copy_file(kept, script, fs::copy_options::overwrite_existing);
  std::string loop = "for i in";
  for (int t = 1; t <= tracks; ++t) loop += " " + track_text(t);
  // batchsh joins the words after /C into one line, as tunecut's command reads.
  loop +=
      "; do '" + (bin_dir() / "batchsh").string() + "' /C '$$$TMP$$.bat' TRACK$i.wav $i 4; done";
  measure(state, "sh loop via batchsh", [&] {
    return run({"/bin/sh", "-c", loop}, {setup().path_env}).ok;
  });
  fs::remove(script);
}

// tunecut's own high-water mark, read from /proc just before it ends: the interpreter of
// the cleanup command, its last child, reads its parent's VmHWM and then carries on as
// batchsh. The whole real run is behind it by then.
long tunecut_own_peak_kb() {
  const fs::path record = setup().root / "vmhwm";
  const fs::path wrapper = setup().root / "comspec.sh";
  {
    std::ofstream(wrapper) << "#!/bin/sh\n"
                              "case \"$2\" in 'if exist'*) grep VmHWM /proc/$PPID/status > '"
                           << record.string() << "';; esac\n"
                           << "exec '" << (bin_dir() / "batchsh").string() << "' \"$@\"\n";
  }
  fs::permissions(wrapper, fs::perms::owner_all);
  fs::remove(record);
  const Outcome r = run({(bin_dir() / "tunecut").string(), "4", "1-" + std::to_string(tracks)},
                        {setup().path_env, "COMSPEC=" + wrapper.string()});
  std::ifstream in(record);
  std::string label;
  long kb = -1;
  if (!r.ok || !(in >> label >> kb)) return -1;
  return kb;
}

BENCHMARK(BM_Tunecut)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ShellLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ShellLoopThroughBatchsh)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto tool = seconds_per_run.find("tunecut 4 1-99");
  const auto loop = seconds_per_run.find("sh loop");
  const auto via = seconds_per_run.find("sh loop via batchsh");
  if (tool != seconds_per_run.end() && loop != seconds_per_run.end()) {
    std::printf("\n%d tracks: tunecut %.1f ms, shell loop %.1f ms: %.2fx (goal at most 1.50x)\n",
                tracks, tool->second * 1000, loop->second * 1000, tool->second / loop->second);
    if (via != seconds_per_run.end())
      std::printf(
          "  shell loop through batchsh and the track script %.1f ms: tunecut %.2fx of it\n",
          via->second * 1000, tool->second / via->second);
  }
  // Not wait4's ru_maxrss: it is the largest process of the whole tree, and a program
  // started by posix_spawn (a vfork) starts its count with the memory of the program that
  // started it, here this bench.
  if (setup().ready)
    std::printf("tunecut peak memory: VmHWM %ld KB just before its end (goal under 4096 KB)\n",
                tunecut_own_peak_kb());
  return 0;
}
