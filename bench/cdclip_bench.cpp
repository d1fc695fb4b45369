// The whole tool against its peers and against the plain copy, side by side in one run, on
// a generated image of ten tracks of a minute each: "tunecut 4 1-10"; batchsh with the
// track script once per track, without tunecut; cdclip alone, one process per track;
// cd-paranoia one process per track, with and without correction; dd one process per
// track; and the same bytes copied by this process, plainly and made as safe as cdclip
// makes them (written, fsynced, renamed, folder fsynced). The repetitions of all rows run
// interleaved in random order, so a change in the machine's load falls on every row alike.
// The table at the end gives each row's median, its ratios to the safe copy and to the
// fastest peer, the start-up of each program, and the peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cdclip/copy/read_size.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int tracks = 10;
// The plain copies and dd read as much at a time as cdclip reads an image.
constexpr std::uint64_t read_bytes =
    tunecut::cdclip::sector_bytes(tunecut::cdclip::pass_read_sectors);
// A repetition of a disc row is one disc, so that the rows take turns often and a passing
// load on the machine falls on every row alike.
constexpr int repetitions = 21;

struct Image {
  fs::path folder;
  tunecut::cdclip::DiscImageLayout layout;
  tunecut::cdclip::DiscImageFiles files;
  Image() {
    char pattern[] = "/tmp/cdclip-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    layout.track_sectors = tunecut::cdclip::track_lengths(tracks, 60.0);
    files = tunecut::cdclip::write_disc_image(folder, layout);
    // The image's own 106 MB written out before the first row: its writeback would
    // otherwise fall on the rows' first repetitions, whose copies wait behind it.
    ::sync();
  }
  ~Image() { fs::remove_all(folder); }
  fs::path out(int track) const { return folder / ("TRACK" + std::to_string(track) + ".wav"); }
  std::uint64_t track_bytes(int track) const {
    return tunecut::cdclip::sector_bytes(layout.track_sectors[track - 1]);
  }
};

const Image& image() {
  static const Image the_image;
  return the_image;
}

// Seconds of each repetition of a row: one whole disc; one start of a program.
std::map<std::string, std::vector<double>> seconds_of, start_seconds_of;
std::map<std::string, long> peak_rss_kb;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs a program to its end in `folder` (the image's folder when empty), with standard
// output and error on /dev/null; gives its peak resident memory in KB, or -1 when it did
// not end with `want_status`. The peak is wait4's: the largest process of the tree it
// waited for, and never below this bench's own size at the start (posix_spawn's vfork
// child counts it). The entries of extra_env replace the bench's own of the same name.
long run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
         const fs::path& folder = {}, int want_status = 0) {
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != want_status) return -1;
  return usage.ru_maxrss;
}

// The WAV file of track k as tunecut names it.
std::string tunecut_wav_name(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "TRACK%03d.wav", k);
  return name;
}

// True when every track's WAV file in `folder`, named by `name_of`, has its full size.
template <typename Name>
bool all_tracks_in(const fs::path& folder, Name name_of) {
  for (int k = 1; k <= tracks; ++k) {
    std::error_code ec;
    if (fs::file_size(folder / name_of(k), ec) !=
        tunecut::cdclip::wav_header_bytes + image().track_bytes(k))
      return false;
  }
  return true;
}

void note(benchmark::State& state, const std::string& name, double total_seconds, long peak,
          std::map<std::string, std::vector<double>>& into = seconds_of) {
  if (state.iterations() > 0) into[name].push_back(total_seconds / state.iterations());
  if (peak > 0) peak_rss_kb[name] = std::max(peak_rss_kb[name], peak);
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

// Rips every track with `rip(k)` per iteration (a peak memory in KB, 0 for none, or -1 when
// it failed); the outputs (image().out(k) unless `output` names them) are removed between
// iterations.
template <typename Rip>
void rip_disc(
    benchmark::State& state, const std::string& name, Rip rip,
    const std::function<fs::path(int)>& output = [](int k) { return image().out(k); }) {
  const auto remove_outputs = [&] {
    for (int k = 1; k <= tracks; ++k) fs::remove(output(k));
  };
  double total = 0;
  long peak = 0;
  remove_outputs();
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
  note(state, name, total, peak);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(image().files.bin)));
}

enum class Durable { no, fsync, safe };

// The track's bytes copied from the .bin into a file of its own by this process; with fsync;
// or safe: under a temporary name, fsynced, renamed, and the folder fsynced, as cdclip
// writes its WAV files.
long copy_track(int k, Durable durable) {
  const Image& img = image();
  const int in = ::open(img.files.bin.c_str(), O_RDONLY | O_CLOEXEC);
  const fs::path temp = img.folder / ".copy.tmp";
  const fs::path& target = durable == Durable::safe ? temp : img.out(k);
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) return -1;
  std::vector<char> buffer(read_bytes);
  std::uint64_t offset = img.files.track_offset_bytes[k - 1];
  std::uint64_t left = img.track_bytes(k);
  while (left > 0) {
    const ssize_t n = ::pread(in, buffer.data(), std::min<std::uint64_t>(left, buffer.size()),
                              static_cast<off_t>(offset));
    if (n <= 0 || ::write(out, buffer.data(), n) != n) return -1;
    offset += n;
    left -= n;
  }
  if (durable != Durable::no && ::fsync(out) != 0) return -1;
  ::close(in);
  if (::close(out) != 0) return -1;
  if (durable == Durable::safe) {
    if (::rename(temp.c_str(), img.out(k).c_str()) != 0) return -1;
    const int folder = ::open(img.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0) return -1;
    ::close(folder);
  }
  return 0;
}

// The programs measured: the build's own, or those of TUNECUT_BIN_DIR (to set builds side
// by side).
const std::string bin_dir = [] {
  const char* dir = ::getenv("TUNECUT_BIN_DIR");
  return std::string(dir != nullptr ? dir : TUNECUT_BIN_DIR);
}();

void BM_Copy(benchmark::State& state) {
  rip_disc(state, "copy", [](int k) { return copy_track(k, Durable::no); });
}
void BM_CopyFsync(benchmark::State& state) {
  rip_disc(state, "copy+fsync", [](int k) { return copy_track(k, Durable::fsync); });
}
void BM_SafeCopy(benchmark::State& state) {
  rip_disc(state, "safe copy", [](int k) { return copy_track(k, Durable::safe); });
}

void BM_Dd(benchmark::State& state) {
  rip_disc(state, "dd", [](int k) {
    return run({"dd", "if=" + image().files.bin.string(), "of=" + image().out(k).string(),
                "bs=" + std::to_string(read_bytes), "iflag=skip_bytes,count_bytes",
                "skip=" + std::to_string(image().files.track_offset_bytes[k - 1]),
                "count=" + std::to_string(image().track_bytes(k)), "status=none"},
               {});
  });
}

void BM_Cdclip(benchmark::State& state) {
  rip_disc(state, "cdclip", [](int k) {
    return run({bin_dir + "/cdclip", image().out(k).filename().string(),
                "/track=" + std::to_string(k), "/wav"},
               {"CDCLIP_DEVICE=" + image().files.cue.string()});
  });
}

void cd_paranoia(benchmark::State& state, const std::string& name, bool correction) {
  rip_disc(state, name, [&](int k) {
    std::vector<std::string> argv = {"cd-paranoia"};
    if (!correction) argv.push_back("-Z");
    argv.insert(argv.end(), {"-w", "-d", image().files.cue.string(), std::to_string(k),
                             image().out(k).string()});
    return run(argv, {});
  });
}
void BM_CdParanoiaNoCorrection(benchmark::State& state) {
  cd_paranoia(state, "cd-paranoia -Z", false);
}
void BM_CdParanoia(benchmark::State& state) { cd_paranoia(state, "cd-paranoia", true); }

const std::string tunecut_row = "tunecut 4 1-10";

// The whole tool: "tunecut 4 1-10" in a fresh folder, with its track script, batchsh once
// per track and cdclip from there, as a user runs it.
void BM_Tunecut(benchmark::State& state) {
  double total = 0;
  long peak = 0;
  const fs::path folder = image().folder / "rip";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directory(folder);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const long rss = run({bin_dir + "/tunecut", "4", "1-" + std::to_string(tracks)},
                         {"CDCLIP_DEVICE=" + image().files.cue.string(),
                          "PATH=" + bin_dir + ":/usr/bin:/bin", "COMSPEC=" + bin_dir + "/batchsh"},
                         folder);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    // tunecut always ends with 0: the log and the files tell whether every track came.
    std::ifstream log(folder / "tunecut.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    const bool all_there = all_tracks_in(folder, tunecut_wav_name);
    fs::remove_all(folder);
    state.ResumeTiming();
    if (rss < 0 || !all_there || logged.find("Error") != std::string::npos) {
      state.SkipWithError((tunecut_row + " failed").c_str());
      return;
    }
    peak = std::max(peak, rss);
  }
  note(state, tunecut_row, total, peak);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(image().files.bin)));
}

// The track script exactly as tunecut writes it, kept in the image's folder: a run leaves
// none behind, so it is taken from a run whose interpreter keeps a copy.
fs::path kept_track_script() {
  fs::path kept = image().folder / "track-script";
  if (fs::exists(kept)) return kept;
  const fs::path keeper = image().folder / "keep.sh";
  std::ofstream(keeper) << "#!/bin/sh\n[ -f '$$$TMP$$.BAT' ] && cp '$$$TMP$$.BAT' '"
                        << kept.string() << "'\nexit 0\n";
  fs::permissions(keeper, fs::perms::owner_all);
  const fs::path folder = image().folder / "keep";
  fs::create_directory(folder);
  run({bin_dir + "/tunecut", "4", "1"}, {"COMSPEC=" + keeper.string()}, folder);
  fs::remove_all(folder);
  return kept;
}

// batchsh once per track with tunecut's track script, as tunecut runs it, from this
// process: what the interpreter and the script add to cdclip, without tunecut.
void BM_BatchshPerTrack(benchmark::State& state) {
  const fs::path folder = image().folder / "via-batchsh";
  fs::create_directories(folder);
  std::error_code ec;
  fs::copy_file(kept_track_script(), folder / "$$$TMP$$.BAT", fs::copy_options::overwrite_existing,
                ec);
  if (ec) {
    state.SkipWithError("no track script");
    return;
  }
  const std::vector<std::string> env = {"CDCLIP_DEVICE=" + image().files.cue.string(),
                                        "PATH=" + bin_dir + ":/usr/bin:/bin"};
  rip_disc(
      state, "batchsh+cdclip",
      [&](int k) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", k);
        const long rss =
            run({bin_dir + "/batchsh", "/C",
                 std::string("$$$TMP$$.bat ") + tunecut_wav_name(k) + " " + number + " 4"},
                env, folder);
        return rss >= 0 && fs::exists(folder / tunecut_wav_name(k)) ? rss : -1;
      },
      [&](int k) { return folder / tunecut_wav_name(k); });
  fs::remove(folder / "tunecut.log");
}

// One start of a program that does next to nothing, ending with `status`.
void start_up(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& argv, int status) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run(argv, {}, {}, status) < 0) {
      state.SkipWithError((name + " failed").c_str());
      return;
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  note(state, name, total, 0, start_seconds_of);
}
// cdclip without arguments: the loader, the libraries' set-up, the usage line.
void BM_CdclipStart(benchmark::State& state) {
  start_up(state, "cdclip", {bin_dir + "/cdclip"}, 1);
}
void BM_BatchshStart(benchmark::State& state) {
  start_up(state, "batchsh", {bin_dir + "/batchsh", "/c", "rem"}, 0);
}
void BM_CdParanoiaStart(benchmark::State& state) {
  start_up(state, "cd-paranoia", {"cd-paranoia", "-V"}, 0);
}

#define DISC_ROW(f)                   \
  BENCHMARK(f)                        \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->Repetitions(repetitions)      \
      ->ReportAggregatesOnly(true)    \
      ->UseRealTime()
DISC_ROW(BM_Tunecut);
DISC_ROW(BM_BatchshPerTrack);
DISC_ROW(BM_Cdclip);
DISC_ROW(BM_CdParanoiaNoCorrection);
DISC_ROW(BM_Dd);
DISC_ROW(BM_SafeCopy);
DISC_ROW(BM_CopyFsync);
DISC_ROW(BM_Copy);
BENCHMARK(BM_CdParanoia)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
#define START_ROW(f)                  \
  BENCHMARK(f)                        \
      ->Unit(benchmark::kMicrosecond) \
      ->Iterations(50)                \
      ->Repetitions(repetitions)      \
      ->ReportAggregatesOnly(true)    \
      ->UseRealTime()
START_ROW(BM_CdclipStart);
START_ROW(BM_BatchshStart);
START_ROW(BM_CdParanoiaStart);

// The table: every row's median, per disc and per track, against the safe copy and the
// fastest peer; then the two ratios the whole tool is held to, and the start-ups.
void print_table() {
  const std::vector<std::string> peers = {"cd-paranoia -Z", "cd-paranoia"};
  std::map<std::string, double> ms;
  for (const auto& [name, seconds] : seconds_of) ms[name] = median(seconds) * 1000;
  std::string fastest_peer;
  for (const auto& peer : peers)
    if (ms.contains(peer) && (fastest_peer.empty() || ms[peer] < ms[fastest_peer]))
      fastest_peer = peer;
  const bool has_safe = ms.contains("safe copy");
  std::size_t runs = 0;
  for (const auto& [name, seconds] : seconds_of) runs = std::max(runs, seconds.size());
  std::printf(
      "\nOne disc of %d tracks of a minute (%.1f MB), median of %zu interleaved repetitions:\n",
      tracks, static_cast<double>(fs::file_size(image().files.bin)) / 1e6, runs);
  std::printf("  %-16s %9s %9s %10s %10s %10s\n", "", "ms/disc", "ms/track", "x safe", "x peer",
              "peak KB");
  std::vector<std::pair<std::string, double>> rows(ms.begin(), ms.end());
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [name, value] : rows) {
    std::printf("  %-16s %9.1f %9.2f", name.c_str(), value, value / tracks);
    if (has_safe)
      std::printf(" %9.2fx", value / ms["safe copy"]);
    else
      std::printf(" %10s", "");
    if (!fastest_peer.empty())
      std::printf(" %9.2fx", value / ms[fastest_peer]);
    else
      std::printf(" %10s", "");
    if (peak_rss_kb.contains(name)) std::printf(" %10ld", peak_rss_kb[name]);
    std::printf("\n");
  }
  if (ms.contains(tunecut_row)) {
    const double whole = ms[tunecut_row];
    if (!fastest_peer.empty())
      std::printf("%s against the fastest peer (%s): %.2fx (at most 0.80)\n", tunecut_row.c_str(),
                  fastest_peer.c_str(), whole / ms[fastest_peer]);
    if (has_safe)
      std::printf(
          "%s against the safe copy (written, fsynced, renamed, folder fsynced): %.2fx"
          " (at most 1.30)\n",
          tunecut_row.c_str(), whole / ms["safe copy"]);
  }
  if (!start_seconds_of.empty()) {
    std::printf("Start-up, median of one start that does next to nothing:");
    for (const auto& [name, seconds] : start_seconds_of)
      std::printf("  %s %.2f ms", name.c_str(), median(seconds) * 1000);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::strstr(a, "random_interleaving") != nullptr; }))
    args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table();
  return 0;
}
