// cdclip against the physical limit and against cd-paranoia, on a generated image of ten
// tracks and ten minutes: every track ripped once per iteration, side by side in one run.
// Prints the ratios to the plain copy and the peak memory of each program at the end.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "outside/cdclip/cd_audio.h"
#include "outside/cdclip/disc_image.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int tracks = 10;

struct Image {
  fs::path folder;
  tunecut::cdclip::DiscImageLayout layout;
  tunecut::cdclip::DiscImageFiles files;
  Image() {
    char pattern[] = "/tmp/cdclip-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    layout.track_sectors = tunecut::cdclip::track_lengths(tracks, 60.0);
    files = tunecut::cdclip::write_disc_image(folder, layout);
  }
  ~Image() { fs::remove_all(folder); }
  fs::path out(int track) const { return folder / ("TRACK" + std::to_string(track) + ".wav"); }
};

const Image& image() {
  static const Image the_image;
  return the_image;
}

std::map<std::string, double> seconds_per_rip;  // mean time of one whole-disc iteration
std::map<std::string, long> peak_rss_kb;

void note(const std::string& name, benchmark::State& state, double total_seconds) {
  if (state.iterations() > 0) seconds_per_rip[name] = total_seconds / state.iterations();
}

// Runs a program to its end in `folder` (the image's folder when empty), with standard
// output and error on /dev/null; gives its peak resident memory in KB, or -1 when it
// failed. The peak is wait4's: the largest process of the tree it waited for, and never
// below this bench's own size at the start (posix_spawn's vfork child counts it). The entries of extra_env replace the
// bench's own of the same name.
long run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
         const fs::path& folder = {}) {
  std::vector<std::string> env_strings(extra_env);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(extra_env.begin(), extra_env.end(),
                     [&](const std::string& x) { return x.starts_with(name); }))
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
  const fs::path cwd = folder.empty() ? image().folder : folder;
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void remove_outputs() {
  for (int k = 1; k <= tracks; ++k) fs::remove(image().out(k));
}

// Rips every track with `command(k)` per iteration, the outputs removed between iterations.
template <typename Rip>
void rip_disc(benchmark::State& state, const std::string& name, Rip rip) {
  const Image& img = image();
  (void)img;
  double total = 0;
  long peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= tracks; ++k) {
      const long rss = rip(k);
      if (rss < 0) {
        state.SkipWithError((name + " failed").c_str());
        return;
      }
      peak = std::max(peak, rss);
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    remove_outputs();
    state.ResumeTiming();
  }
  note(name, state, total);
  if (peak > 0) peak_rss_kb[name] = peak;
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(image().files.bin)));
}

enum class Durable { no, fsync, fsync_and_rename };

// The physical limit: the track's bytes copied from the .bin into a file of its own; with
// fsync made durable; with the rename as well, under a temporary name first, synced,
// renamed and the folder synced, as cdclip makes its WAV files.
long copy_track(int k, Durable durable) {
  const Image& img = image();
  const int in = ::open(img.files.bin.c_str(), O_RDONLY | O_CLOEXEC);
  const fs::path temp = img.folder / ".copy.tmp";
  const fs::path& target = durable == Durable::fsync_and_rename ? temp : img.out(k);
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char> buffer(tunecut::cdclip::sector_bytes(256));
  std::uint64_t offset = img.files.track_offset_bytes[k - 1];
  std::uint64_t left = tunecut::cdclip::sector_bytes(img.layout.track_sectors[k - 1]);
  while (left > 0) {
    const ssize_t n = ::pread(in, buffer.data(), std::min<std::uint64_t>(left, buffer.size()),
                              static_cast<off_t>(offset));
    if (n <= 0 || ::write(out, buffer.data(), n) != n) return -1;
    offset += n;
    left -= n;
  }
  if (durable != Durable::no) ::fsync(out);
  ::close(in);
  ::close(out);
  if (durable == Durable::fsync_and_rename) {
    if (::rename(temp.c_str(), img.out(k).c_str()) != 0) return -1;
    const int folder = ::open(img.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

void BM_PlainCopy(benchmark::State& state) {
  rip_disc(state, "copy+fsync", [](int k) { return copy_track(k, Durable::fsync); });
}
void BM_PlainCopyNoSync(benchmark::State& state) {
  rip_disc(state, "copy", [](int k) { return copy_track(k, Durable::no); });
}
void BM_PlainCopyRenamed(benchmark::State& state) {
  rip_disc(state, "copy+fsync+rename", [](int k) { return copy_track(k, Durable::fsync_and_rename); });
}

void BM_Cdclip(benchmark::State& state) {
  const std::string cdclip = std::string(TUNECUT_BIN_DIR) + "/cdclip";
  rip_disc(state, "cdclip", [&](int k) {
    return run({cdclip, image().out(k).filename().string(), "/track=" + std::to_string(k), "/wav"},
               {"CDCLIP_DEVICE=" + image().files.cue.string()});
  });
}

// The whole tool: "tunecut 4 1-10" in a fresh folder, with its track script, batchsh once
// per track and cdclip from there, as a user runs it.
void BM_Tunecut(benchmark::State& state) {
  const std::string bin = TUNECUT_BIN_DIR;
  const std::string name = "tunecut 4 1-10";
  double total = 0;
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = image().folder / "rip";
    fs::remove_all(folder);
    fs::create_directory(folder);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const long rss = run({bin + "/tunecut", "4", "1-" + std::to_string(tracks)},
                         {"CDCLIP_DEVICE=" + image().files.cue.string(),
                          "PATH=" + bin + ":/usr/bin:/bin", "COMSPEC=" + bin + "/batchsh"},
                         folder);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    // tunecut always ends with 0: the log and the files tell whether every track came.
    std::ifstream log(folder / "tunecut.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    const bool all_there = fs::exists(folder / ("TRACK0" + std::to_string(tracks) + ".wav"));
    fs::remove_all(folder);
    state.ResumeTiming();
    if (rss < 0 || !all_there || logged.find("Error") != std::string::npos) {
      state.SkipWithError((name + " failed").c_str());
      return;
    }
    peak = std::max(peak, rss);
  }
  note(name, state, total);
  peak_rss_kb[name] = peak;
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(image().files.bin)));
}

void cd_paranoia(benchmark::State& state, const std::string& name, bool correction) {
  rip_disc(state, name, [&](int k) {
    std::vector<std::string> argv = {"cd-paranoia"};
    if (!correction) argv.push_back("-Z");
    argv.insert(argv.end(), {"-d", image().files.cue.string(), std::to_string(k),
                             image().out(k).string()});
    return run(argv, {});
  });
}
void BM_CdParanoiaNoCorrection(benchmark::State& state) {
  cd_paranoia(state, "cd-paranoia -Z", false);
}
void BM_CdParanoiaFullCorrection(benchmark::State& state) {
  cd_paranoia(state, "cd-paranoia", true);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainCopyNoSync)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainCopyRenamed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Cdclip)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Tunecut)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CdParanoiaNoCorrection)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CdParanoiaFullCorrection)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto base = seconds_per_rip.find("copy+fsync");
  const auto unsynced = seconds_per_rip.find("copy");
  const auto renamed = seconds_per_rip.find("copy+fsync+rename");
  std::printf("\nWhole disc (%d tracks, 10 minutes), time relative to the plain copy with fsync,"
              " without, and with fsync, rename and folder fsync:\n",
              tracks);
  for (const auto& [name, seconds] : seconds_per_rip) {
    std::printf("  %-16s %8.1f ms", name.c_str(), seconds * 1000);
    if (base != seconds_per_rip.end()) std::printf("  %5.2fx", seconds / base->second);
    if (unsynced != seconds_per_rip.end()) std::printf("  %5.2fx", seconds / unsynced->second);
    if (renamed != seconds_per_rip.end()) std::printf("  %5.2fx", seconds / renamed->second);
    if (peak_rss_kb.contains(name)) std::printf("  peak %ld KB", peak_rss_kb[name]);
    std::printf("\n");
  }
  return 0;
}
