// The cdclip program on the fake drive under random mixes of faults: each seed makes one case (the
// drive's read offset, jitter, drops, sector faults, C2, stream, cache, overread, the database,
// a track of a small disc), run through the built program with a short time limit. Every case
// must end in exit 0 with the exact audio, or in exit 1 with no file under the final name (an
// earlier file there stays as it was) and no temporary file; never by a signal, never past the
// time limit. The one thing no reading can see is let pass: sectors that a drive without working
// C2 flags reads wrong the same way on every read (or on the first reads of both passes); such
// a copy must be exact everywhere else. A drive that ignores FUA and whose cache holds more
// than the buffer it reports can answer a re-read from the cache, which no answer of the
// drive tells from a read of the disc: where the far reads cannot reach past it (see
// hides_its_cache), such a copy is counted apart, not failed.
//
// Needs root (mknod); skipped otherwise. Knobs, for a run by hand:
//   CDCLIP_SWEEP_SEEDS=1000-1999  the seeds (a list such as 3,17,40-49)
//   CDCLIP_SWEEP_JOBS=8           cases run at once (default: the cores, 2 to 6)
//   CDCLIP_SWEEP_VERBOSE=1        a line for every case, not only the failing ones
//   CDCLIP_SWEEP_KEEP=DIR         the discs and the failing cases' folders (drive configuration,
//                                 device node, files) made in DIR and kept, to run one by hand
// such as: CDCLIP_SWEEP_SEEDS=17 ctest --test-dir build -L fault_sweep -V (through ctest, which
// gives the test the folder of the built programs).
// By default it runs seeds 361-400, 380-391 in the sanitizer build: seeds that showed every kind
// of fault (a wrong copy with exit 0, a run past the limit, a crash) when the sweep was written.
// A change to the mix makes every seed another case; the defaults are then chosen again.
// A failing case prints its seed, the drive's whole configuration, cdclip's environment and the
// end of its standard error; the end of the run prints how many cases had each fault, setting
// and outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/fake_drive/fake_drive.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::C2Support;
using tunecut::testing::DriveFaults;
using tunecut::testing::FakeDrive;
using tunecut::testing::FakeDriveSetup;
using tunecut::testing::SectorFault;
using tunecut::testing::SectorFaultKind;
using Env = std::map<std::string, std::optional<std::string>>;

#ifdef CDCLIP_SWEEP_SANITIZED
constexpr const char* default_seeds = "380-391";
constexpr double slack_seconds = 6;  // a sanitized program ends (and checks for leaks) slowly
#else
constexpr const char* default_seeds = "361-400";
constexpr double slack_seconds = 3;
#endif
constexpr int time_limit_seconds = 6;
// A run this far past the limit is killed: it would not end by itself.
constexpr double kill_seconds = time_limit_seconds + slack_seconds + 12;
constexpr std::int64_t sector_samples = bytes_per_sector / frame_bytes;

// A disc image that the cases share; each case has a drive of its own over it.
struct SweepDisc {
  std::string name;
  DiscImageLayout layout;
  DiscImageFiles files;
  std::string bin;                   // the image's bytes: the disc's program area
  std::vector<std::int32_t> starts;  // each track's first sector
  std::int32_t sectors = 0;
};

std::string signed_samples(int n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

// One case: what the drive does, what cdclip is told, and the matrix's names for it.
struct SweepCase {
  std::uint64_t seed = 0;
  const SweepDisc* disc = nullptr;
  int track = 1;
  DriveFaults faults;
  FakeDriveSetup setup;
  Env env;                    // cdclip's own variables
  int given_offset = 0;       // the read offset cdclip corrects (0 when not told)
  bool overread = false;      // CDCLIP_OVERREAD=1
  bool earlier_file = false;  // a file under the WAV's name before the copy
  bool keep_suspect = false;
  // Dimension and value, for the matrix: a case counts once under each value it has.
  std::vector<std::pair<std::string, std::string>> tags;
};

// The mix's random choices, from std::mt19937_64 alone (its output is fixed by the standard;
// the library's distributions are not), so a seed is the same case everywhere. Each setting
// draws from a stream of its own (the seed and the setting's name), so a setting added to the
// mix leaves the others of every seed as they were.
class Mix {
 public:
  Mix(std::uint64_t seed, std::string_view setting) : rng_(seed ^ name_hash(setting)) {}
  bool chance(double p) { return static_cast<double>(rng_() >> 11) * 0x1p-53 < p; }
  int between(int lo, int hi) {  // lo..hi, both included
    return lo + static_cast<int>(rng_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  template <typename T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[between(0, static_cast<int>(choices.size()) - 1)];
  }

 private:
  static std::uint64_t name_hash(std::string_view name) {  // FNV-1a
    std::uint64_t h = 0xcbf29ce484222325;
    for (const char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001b3;
    return h;
  }
  std::mt19937_64 rng_;
};

// The drive's settings that only a newer fake drive has, set when it has them (a setting of
// every drive belongs in make_case).
template <typename Setup, typename Tag>
void newer_drive_settings(std::uint64_t seed, Setup& s, const Tag& tag) {
  if constexpr (requires { s.cache_segments; }) {
    s.cache_segments = Mix(seed, "cache segments").pick({1, 1, 2, 4, 16});
    tag("cache segments", std::to_string(s.cache_segments));
  }
  if constexpr (requires { s.buffer_kb; }) {
    // The buffer size that page 2A tells: the cache's own, none, or too little.
    s.buffer_kb = Mix(seed, "buffer size").pick({-1, -1, -1, 0, 64});
    tag("buffer told", s.buffer_kb < 0 ? "the cache's" : std::to_string(s.buffer_kb) + " KB");
  }
  if constexpr (requires { s.fua_ignored; }) {
    s.fua_ignored = Mix(seed, "fua ignored").chance(0.3);
    tag("fua", s.fua_ignored ? "ignored" : "honoured");
  }
}

// The case of `seed`. A new drive setting is a few lines here: a Mix of its own name, the
// value chosen and set, and a tag for the matrix.
SweepCase make_case(std::uint64_t seed, const std::vector<SweepDisc>& discs) {
  SweepCase c;
  c.seed = seed;
  auto tag = [&](const std::string& dimension, const std::string& value) {
    c.tags.emplace_back(dimension, value);
  };
  DriveFaults& f = c.faults;
  FakeDriveSetup& s = c.setup;
  f.seed = seed;

  Mix track(seed, "track");
  c.disc = &discs[track.chance(0.75) ? 0 : 1];
  const SweepDisc& disc = *c.disc;
  c.track = track.between(1, static_cast<int>(disc.starts.size()));
  const bool first = c.track == 1, last = c.track == static_cast<int>(disc.starts.size());
  tag("track", disc.name + (first && last ? ", the only one"
                            : first       ? ", the first"
                            : last        ? ", the last"
                                          : ", a middle one"));

  Mix offset(seed, "read offset");
  f.read_offset = offset.pick({0, 0, 6, -30, 667, -1164, 1776});
  tag("offset", signed_samples(f.read_offset));
  const int told = offset.between(0, 19);
  if (told < 14) {
    c.given_offset = f.read_offset;
    c.env["CDCLIP_READ_OFFSET"] = signed_samples(c.given_offset);
    tag("offset told", "the drive's");
  } else if (told < 17) {
    tag("offset told", "none");
  } else {
    do c.given_offset = offset.pick({0, 6, -30, 667, -1164});
    while (c.given_offset == f.read_offset);
    c.env["CDCLIP_READ_OFFSET"] = signed_samples(c.given_offset);
    tag("offset told", "another");
  }

  Mix overread(seed, "overread");
  c.overread = overread.chance(0.4);
  if (c.overread) c.env["CDCLIP_OVERREAD"] = "1";
  s.overread_lead_in = overread.chance(0.5);
  s.overread_lead_out = overread.chance(0.5);
  tag("overread", std::string(c.overread ? "on" : "off") + ", drive reads " +
                      (s.overread_lead_in && s.overread_lead_out ? "lead-in and lead-out"
                       : s.overread_lead_in                      ? "lead-in"
                       : s.overread_lead_out                     ? "lead-out"
                                                                 : "neither"));

  Mix jitter(seed, "jitter");
  if (jitter.chance(0.5)) {
    f.jitter_share = jitter.pick({0.1, 0.3, 0.5, 1.0, 1.0});
    f.jitter_max_samples = jitter.pick({2, 5, 30, 60, 300});
    tag("jitter", std::string(f.jitter_share < 1 ? "some reads" : "every read") + ", up to " +
                      std::to_string(f.jitter_max_samples) + " samples");
  } else {
    tag("jitter", "none");
  }
  Mix drops(seed, "drops");
  if (drops.chance(0.25)) {
    f.drop_share = drops.pick({0.02, 0.05, 0.2});
    f.drop_max_samples = drops.pick({1, 5, 20});
    tag("drops", "some");
  } else {
    tag("drops", "none");
  }

  // Sector faults, in the track, at its edges, at the disc's edges (where AccurateRip's
  // sums do not look and a read offset reaches outside) or anywhere.
  Mix sectors(seed, "sector faults");
  const std::int32_t t0 = disc.starts[static_cast<std::size_t>(c.track - 1)];
  const std::int32_t t1 = t0 + disc.layout.track_sectors[static_cast<std::size_t>(c.track - 1)];
  const int faults = sectors.pick({0, 1, 1, 1, 2, 2, 3});
  if (faults == 0) tag("fault kind", "none");
  for (int k = 0; k < faults; ++k) {
    SectorFault fault;
    fault.kind = sectors.pick({SectorFaultKind::unreadable, SectorFaultKind::wrong_first_reads,
                               SectorFaultKind::wrong_same, SectorFaultKind::wrong_random});
    const int place = sectors.between(0, 6);
    static const char* const places[] = {
        "in the track",      "the track's first 5",    "the track's last 5",  "the disc's first 5",
        "the disc's last 5", "just outside the track", "anywhere on the disc"};
    switch (place) {
      case 0:
        fault.first_sector = sectors.between(t0, t1 - 1);
        break;
      case 1:
        fault.first_sector = t0 + sectors.between(0, 4);
        break;
      case 2:
        fault.first_sector = t1 - 1 - sectors.between(0, 4);
        break;
      case 3:
        fault.first_sector = sectors.between(0, 4);
        break;
      case 4:
        fault.first_sector = disc.sectors - 1 - sectors.between(0, 4);
        break;
      case 5:
        fault.first_sector = sectors.chance(0.5)
                                 ? std::max(0, t0 - sectors.between(1, 4))
                                 : std::min(disc.sectors - 1, t1 + sectors.between(0, 3));
        break;
      default:
        fault.first_sector = sectors.between(0, disc.sectors - 1);
        break;
    }
    fault.count = std::min(sectors.pick({1, 1, 2, 5, 40}), disc.sectors - fault.first_sector);
    if (fault.kind == SectorFaultKind::unreadable) fault.tries = sectors.pick({0, 1, 2, 3, 5, 20});
    if (fault.kind == SectorFaultKind::wrong_first_reads)
      fault.tries = sectors.pick({1, 1, 2, 3, 5});
    f.sectors.push_back(fault);
    tag("fault kind", tunecut::testing::sector_fault_name(fault.kind));
    tag("fault place", places[place]);
  }

  s.c2 = Mix(seed, "c2").pick({C2Support::honest, C2Support::absent, C2Support::never_set});
  tag("c2", tunecut::testing::c2_support_name(s.c2));
  s.accurate_stream = Mix(seed, "accurate stream").chance(0.6);
  tag("stream", s.accurate_stream ? "accurate" : "not accurate");
  s.cache_sectors = Mix(seed, "cache").pick({0, 0, 32, 300, 1000, 4000});
  tag("cache", std::to_string(s.cache_sectors) + " sectors");
  newer_drive_settings(seed, s, tag);
  s.far_seek_sectors = Mix(seed, "far seek").pick({1000, 100, 0});
  tag("far seek", std::to_string(s.far_seek_sectors) + " sectors");

  const bool database = Mix(seed, "database").chance(0.5);
  c.env["CDCLIP_ACCURATERIP"] = database ? "1" : "0";
  tag("database", database ? "confirms" : "off");
  c.keep_suspect = Mix(seed, "suspect copy").chance(0.15);
  if (c.keep_suspect) c.env["CDCLIP_KEEP_SUSPECT"] = "1";
  tag("suspect copy", c.keep_suspect ? "kept" : "not kept");
  c.earlier_file = Mix(seed, "earlier file").chance(0.5);
  tag("earlier file", c.earlier_file ? "there" : "none");
  return c;
}

// The disc's sector under a fault that no reading without C2 flags can tell from a good
// sector: wrong the same way on every read, or on the first reads of both passes.
bool unseeable(const SweepCase& c, std::int64_t sector) {
  if (c.setup.c2 == C2Support::honest) return false;
  for (const SectorFault& fault : c.faults.sectors) {
    if (sector < fault.first_sector || sector >= std::int64_t{fault.first_sector} + fault.count)
      continue;  // the drive takes the first fault that holds the sector
    return fault.kind == SectorFaultKind::wrong_same ||
           (fault.kind == SectorFaultKind::wrong_first_reads && fault.tries >= 2);
  }
  return false;
}

// A drive whose cache holds more than the buffer its capabilities page reports, and that
// takes reads with FUA but answers them from its cache all the same: the reads that must
// come from the disc then rest on the far reads alone, and nothing in a drive's answers
// tells a read from its cache from a read of the disc, so a re-read answered from a
// segment that the far reads left alone gives a wrong copy that agrees with itself (the
// man page says so). The sweep's discs are too small for the far reads' floor (512 sectors
// either side of the sector read next and the last 2048 of each run leave no room on them):
// there the far reads keep clear of the buffer's worth and 64 sectors of each run when the
// drive tells of a buffer of 512 KB or more, and of the whole run when it tells of less, so
// only a drive that tells of 512 KB or more and holds more is out of reach. A drive that
// honours FUA is never excused.
bool hides_its_cache(const SweepCase& c) {
  const std::int64_t cache_kb =
      std::int64_t{c.setup.cache_sectors} * c.setup.cache_segments * 2352 / 1024;
  return c.setup.fua_ignored && c.setup.cache_sectors > 0 && c.setup.buffer_kb >= 512 &&
         c.setup.buffer_kb < cache_kb;
}

// The copy cdclip should make of the track, as samples of the disc (-1: silence): it takes
// the delivered samples `given_offset` later; those that lie outside the program area are
// silence unless it overreads there and the drive allows it, when they are what the drive
// delivers (the disc's samples `read_offset` earlier, silence outside the program area).
std::vector<std::int64_t> copy_sources(const SweepCase& c, bool overread_reaches) {
  const SweepDisc& disc = *c.disc;
  const std::int64_t total = std::int64_t{disc.sectors} * sector_samples;
  const std::int64_t t0 =
      std::int64_t{disc.starts[static_cast<std::size_t>(c.track - 1)]} * sector_samples;
  const std::int64_t length =
      std::int64_t{disc.layout.track_sectors[static_cast<std::size_t>(c.track - 1)]} *
      sector_samples;
  std::vector<std::int64_t> sources(static_cast<std::size_t>(length));
  for (std::int64_t p = 0; p < length; ++p) {
    const std::int64_t delivered = t0 + p + c.given_offset;
    const bool before = delivered < 0, after = delivered >= total;
    const bool read =
        (!before && !after) || (overread_reaches && c.overread &&
                                (before ? c.setup.overread_lead_in : c.setup.overread_lead_out));
    const std::int64_t disc_sample = delivered - c.faults.read_offset;
    sources[static_cast<std::size_t>(p)] =
        read && disc_sample >= 0 && disc_sample < total ? disc_sample : -1;
  }
  return sources;
}

// How far the copy's samples from `at` on stand from where they belong, when a sector of
// them is the disc's audio a little earlier or later: a copy that slipped.
std::optional<int> shift_at(const SweepCase& c, const std::vector<std::int64_t>& sources,
                            const std::string& wav, std::int64_t at) {
  const auto p = static_cast<std::size_t>(at);
  if (p + sector_samples > sources.size() || sources[p] < 0) return std::nullopt;
  const std::string_view got(wav.data() + wav_header_bytes + p * frame_bytes, bytes_per_sector);
  const std::string_view disc(c.disc->bin);
  for (int shift = 1; shift <= 3000; ++shift)
    for (const int k : {shift, -shift}) {
      const std::int64_t from = sources[p] + k;
      if (from >= 0 && (from + sector_samples) * frame_bytes <= std::int64_t(disc.size()) &&
          disc.substr(static_cast<std::size_t>(from) * frame_bytes, bytes_per_sector) == got)
        return k;
    }
  return std::nullopt;
}

enum class Verdict { exact, unseen_wrong, wrong };

struct Comparison {
  Verdict verdict = Verdict::exact;
  std::string detail;
};

// The WAV file against the copy of `sources`.
Comparison compare(const SweepCase& c, const std::vector<std::int64_t>& sources,
                   const std::string& wav) {
  const std::size_t data = sources.size() * frame_bytes;
  const auto header = wav_header(static_cast<std::uint32_t>(data));
  if (wav.size() != wav_header_bytes + data ||
      wav.compare(0, wav_header_bytes, std::string(header.begin(), header.end())) != 0)
    return {Verdict::wrong, "a WAV file of " + std::to_string(wav.size()) + " bytes, not " +
                                std::to_string(wav_header_bytes + data) + " with its header"};
  Comparison result;
  std::int64_t wrong = 0, unseen = 0, first_wrong = -1;
  std::set<std::int64_t> wrong_sectors;
  for (std::size_t p = 0; p < sources.size(); ++p) {
    const char* got = wav.data() + wav_header_bytes + p * frame_bytes;
    static constexpr char silence[frame_bytes] = {};
    const char* want = sources[p] < 0 ? silence : c.disc->bin.data() + sources[p] * frame_bytes;
    if (std::equal(got, got + frame_bytes, want)) continue;
    if (sources[p] >= 0 && unseeable(c, sources[p] / sector_samples)) {
      ++unseen;
      continue;
    }
    if (first_wrong < 0) first_wrong = static_cast<std::int64_t>(p);
    ++wrong;
    wrong_sectors.insert(static_cast<std::int64_t>(p) / sector_samples);
  }
  if (wrong > 0) {
    result.verdict = Verdict::wrong;
    result.detail = std::to_string(wrong) + " samples wrong in " +
                    std::to_string(wrong_sectors.size()) + " of the track's sectors, the first " +
                    "at sample " + std::to_string(first_wrong) + " (track sector " +
                    std::to_string(first_wrong / sector_samples) + ")";
    if (const auto shift = shift_at(c, sources, wav, first_wrong))
      result.detail += "; from there the disc's samples " + signed_samples(*shift) + " away";
  } else if (unseen > 0) {
    result.verdict = Verdict::unseen_wrong;
    result.detail = std::to_string(unseen) + " samples wrong, all in unseeable sectors";
  }
  return result;
}

// The files in `dir` but the fake drive's own.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (!entry.is_block_file() && !entry.path().filename().string().starts_with("fake_drive."))
      names.insert(entry.path().filename().string());
  return names;
}

std::string tail(const std::string& text, std::size_t lines) {
  std::size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (std::size_t n = 0; n < lines && at != std::string::npos && at > 0; ++n)
    at = text.rfind('\n', at - 1);
  return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// What became of a case. Bad outcomes may come together (a run that overran and then left
// its temporary file); the good ones are exclusive.
struct CaseResult {
  // "exact", "exact but for unseeable sectors", "failed cleanly", "wrong, from a cache the
  // drive hides"; or empty
  std::string good;
  bool wrong_exit_0 = false, overran = false, crash = false, other = false;
  double seconds = 0;
  std::vector<std::string> problems;
  std::string report;  // for a failing case: everything needed to run it again
};

const std::string earlier_bytes = "an earlier copy under this name";

CaseResult run_case(const SweepCase& c, const fs::path& folder, const std::string& database_url) {
  CaseResult result;
  fs::remove_all(folder);  // what a kept run left there
  fs::create_directories(folder);
  FakeDrive drive(folder, c.disc->files.cue, c.faults, c.setup);
  const std::string wav = "TRACK00" + std::to_string(c.track) + ".wav";
  const std::string suspect = "TRACK00" + std::to_string(c.track) + ".suspect.wav";
  if (c.earlier_file) std::ofstream(folder / wav, std::ios::binary) << earlier_bytes;
  const std::set<std::string> before = names_in(folder);

  auto run = tunecut::testing::built_program(
      "cdclip", {wav, "/track=00" + std::to_string(c.track), "/wav"}, folder);
  run.env = drive.env();
  run.env["CDCLIP_TIME_LIMIT"] = std::to_string(time_limit_seconds);
  run.env["CDCLIP_ACCURATERIP_URL"] = database_url;
  run.env["no_proxy"] = "127.0.0.1";
  for (const auto& [name, value] : c.env) run.env[name] = value;
  run.kill_after = std::chrono::milliseconds(static_cast<int>(kill_seconds * 1000));
  const auto started = std::chrono::steady_clock::now();
  const tunecut::testing::ProgramResult r = tunecut::testing::run_program(run);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  auto problem = [&](bool& kind, const std::string& what) {
    kind = true;
    result.problems.push_back(what);
  };
  char took[64];
  std::snprintf(took, sizeof took, "%.1f s", result.seconds);
  if (r.killed)
    problem(result.overran, std::string("killed after ") + took + ", still running");
  else if (result.seconds > time_limit_seconds + slack_seconds)
    problem(result.overran, std::string("ran ") + took + " against a limit of " +
                                std::to_string(time_limit_seconds) + " s");
  if (r.term_signal != 0 && !r.killed)
    problem(result.crash, "ended by signal " + std::to_string(r.term_signal) + " (" +
                              strsignal(r.term_signal) + ")");
  // A sanitized program reports its fault and ends with an exit status instead.
  std::size_t report_at = r.err.find("ERROR: AddressSanitizer");
  if (report_at == std::string::npos) report_at = r.err.find("ERROR: LeakSanitizer");
  if (report_at == std::string::npos) report_at = r.err.find("runtime error:");
  const bool sanitizer = report_at != std::string::npos;
  if (sanitizer) problem(result.crash, "a sanitizer's report on standard error");

  std::set<std::string> after = names_in(folder);
  std::set<std::string> expected_names = before;
  if (r.exit_code == 0) {
    expected_names.insert(wav);
    const std::string got = tunecut::testing::read_file(folder / wav);
    Comparison exact = compare(c, copy_sources(c, true), got);
    // Paranoia's overlap checks read only the tracks: there overread samples stay silent,
    // and the final line says how many.
    const bool overlap_path =
        !c.setup.accurate_stream || r.err.find("overlap checks") != std::string::npos ||
        r.err.find("paranoia's reads do not reach there") != std::string::npos;
    if (exact.verdict == Verdict::wrong && c.overread && overlap_path) {
      Comparison silent = compare(c, copy_sources(c, false), got);
      if (silent.verdict != Verdict::wrong) exact = silent;
    }
    if (exact.verdict == Verdict::wrong && hides_its_cache(c) && !sanitizer)
      result.good = "wrong, from a cache the drive hides";
    else if (exact.verdict == Verdict::wrong)
      problem(result.wrong_exit_0, "exit 0 with a wrong WAV: " + exact.detail);
    else if (!sanitizer)
      result.good = exact.verdict == Verdict::exact ? "exact" : "exact but for unseeable sectors";
  } else if (r.exit_code == 1 && !sanitizer) {
    if (c.keep_suspect && after.contains(suspect)) expected_names.insert(suspect);
    if (c.earlier_file && tunecut::testing::read_file(folder / wav) != earlier_bytes)
      problem(result.other, "the earlier file under the WAV's name was changed");
    const std::string last = tail(r.err, 1);
    if (!last.starts_with("cdclip: "))
      problem(result.other, "exit 1 without a final 'cdclip: ' line");
    if (result.problems.empty()) result.good = "failed cleanly";
  } else if (!r.killed && r.term_signal == 0 && !sanitizer) {
    problem(result.other, "exit status " + std::to_string(r.exit_code));
  }
  if (r.term_signal != 0 || sanitizer) {
    // A killed or crashed copy leaves its temporary file (the next copy removes it); the
    // crash is the fault.
    const std::string temporary = "." + wav + ".";
    std::erase_if(after, [&](const std::string& name) { return name.starts_with(temporary); });
  }
  if (after != expected_names) {
    std::string listed;
    for (const std::string& name : after) listed += " " + name;
    problem(result.other, "files left after exit " + std::to_string(r.exit_code) + ":" + listed);
  }
  if (!result.problems.empty()) result.good.clear();

  if (!result.problems.empty()) {
    std::ostringstream report;
    report << "seed " << c.seed << ": track " << c.track << " of disc " << c.disc->name << ", exit "
           << r.exit_code << (r.term_signal ? ", signal " + std::to_string(r.term_signal) : "")
           << ", " << took << "\n";
    for (const std::string& p : result.problems) report << "  problem: " << p << "\n";
    report << "  drive (" << (folder / "fake_drive.conf").string() << "):\n";
    std::istringstream conf(tunecut::testing::read_file(folder / "fake_drive.conf"));
    for (std::string line; std::getline(conf, line);) report << "    " << line << "\n";
    report << "  env:";
    for (const auto& [name, value] : run.env)
      if (name.starts_with("CDCLIP_") || name == "LD_PRELOAD" || name == "TUNECUT_FAKE_DRIVE")
        report << " " << name << "=" << value.value_or("(unset)");
    report << "\n  earlier file: " << (c.earlier_file ? "yes" : "no") << "\n";
    report << (sanitizer ? "  the sanitizer's report:\n" : "  stderr's end:\n");
    std::istringstream err(sanitizer ? r.err.substr(r.err.rfind('\n', report_at) + 1, 1200)
                                     : tail(r.err, 6));
    for (std::string line; std::getline(err, line);)
      report << "    " << line.substr(0, 400) << "\n";
    // Through ctest, which gives the test the folder of the built programs.
    report << "  again: CDCLIP_SWEEP_SEEDS=" << c.seed << " ctest --test-dir "
           << tunecut::testing::bin_dir().parent_path().string() << " -L fault_sweep -V\n";
    result.report = report.str();
  }
  return result;
}

// "1-50", "3,17,40-49".
std::vector<std::uint64_t> parse_seeds(const std::string& text) {
  std::vector<std::uint64_t> seeds;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const std::size_t dash = item.find('-');
    const std::uint64_t lo = std::stoull(item.substr(0, dash));
    const std::uint64_t hi = dash == std::string::npos ? lo : std::stoull(item.substr(dash + 1));
    for (std::uint64_t s = lo; s <= hi; ++s) seeds.push_back(s);
  }
  return seeds;
}

unsigned jobs() {
  if (const char* j = std::getenv("CDCLIP_SWEEP_JOBS"); j && *j)
    return std::max(1u, static_cast<unsigned>(std::stoul(j)));
  return std::clamp(std::thread::hardware_concurrency(), 2u, 6u);
}

SweepDisc make_disc(const fs::path& folder, const std::string& name,
                    std::vector<std::int32_t> lengths) {
  SweepDisc disc;
  disc.name = name;
  fs::create_directories(folder);
  disc.layout = {std::move(lengths), {}, "disc.cue", ""};
  disc.files = write_disc_image(folder, disc.layout);
  disc.bin = tunecut::testing::read_file(disc.files.bin);
  for (std::int32_t length : disc.layout.track_sectors) {
    disc.starts.push_back(disc.sectors);
    disc.sectors += length;
  }
  return disc;
}

TEST(CdclipFaultSweep, EveryMixEndsInTheExactCopyOrACleanFailureWithinTheLimit) {
  if (const auto why = FakeDrive::unavailable_reason())
    GTEST_SKIP() << "no fake CD drive: " << *why;
  const char* chosen = std::getenv("CDCLIP_SWEEP_SEEDS");
  const std::string seed_text = chosen && *chosen ? chosen : default_seeds;
  const std::vector<std::uint64_t> seeds = parse_seeds(seed_text);
  const bool verbose = std::getenv("CDCLIP_SWEEP_VERBOSE") != nullptr;

  std::optional<tunecut::testing::TempDir> temp;
  const char* keep = std::getenv("CDCLIP_SWEEP_KEEP");
  if (!keep || !*keep) temp.emplace();
  const fs::path dir = temp ? temp->path() : fs::absolute(keep);
  // Tracks of a few hundred sectors keep a case short; a disc of one track has its first
  // and last track in one.
  const std::vector<SweepDisc> discs = {make_disc(dir / "disc-3", "of 3 tracks", {320, 290, 350}),
                                        make_disc(dir / "disc-1", "of 1 track", {400})};
  // The database knows every disc, with the sums of its exact audio.
  tunecut::testing::LoopbackHttpServer server;
  for (const SweepDisc& disc : discs) {
    const DiscToc toc = generated_disc_toc(disc.layout);
    const AccurateRipId id = accuraterip_id(toc);
    server.put(
        database_url("/db", id),
        {200,
         database_file(id, {pressing(toc, generated_disc_sums(disc.layout), SumVersion::v2, 5)})});
  }

  std::vector<SweepCase> cases;
  cases.reserve(seeds.size());
  for (std::uint64_t seed : seeds) cases.push_back(make_case(seed, discs));
  std::vector<CaseResult> results(cases.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::min<unsigned>(jobs(), static_cast<unsigned>(cases.size()));
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (std::size_t i; (i = next++) < cases.size();) {
        const fs::path folder = dir / ("seed-" + std::to_string(cases[i].seed));
        try {
          results[i] = run_case(cases[i], folder, server.url() + "/db");
        } catch (const std::exception& e) {
          results[i].other = true;
          results[i].problems = {e.what()};
          results[i].report = "seed " + std::to_string(cases[i].seed) + ": " + e.what() + "\n";
        }
        if (verbose)
          std::printf("seed %llu: %s (%.1f s)\n", static_cast<unsigned long long>(cases[i].seed),
                      results[i].good.empty() ? results[i].problems.front().c_str()
                                              : results[i].good.c_str(),
                      results[i].seconds);
        std::error_code ec;
        if (temp || results[i].problems.empty()) fs::remove_all(folder, ec);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  for (const CaseResult& r : results)
    if (!r.problems.empty()) ADD_FAILURE() << r.report;

  // The matrix: how many cases had each value of each dimension, then the outcomes.
  std::map<std::string, std::map<std::string, int>> matrix;
  for (const SweepCase& c : cases) {
    std::set<std::pair<std::string, std::string>> once(c.tags.begin(), c.tags.end());
    for (const auto& [dimension, value] : once) ++matrix[dimension][value];
  }
  std::printf("fault sweep: %zu cases (seeds %s), %u at a time, time limit %d s, %.1f s\n",
              cases.size(), seed_text.c_str(), workers, time_limit_seconds, seconds);
  for (const auto& [dimension, values] : matrix) {
    std::printf("  %-13s", dimension.c_str());
    for (const auto& [value, count] : values) std::printf("  %s: %d", value.c_str(), count);
    std::printf("\n");
  }
  std::map<std::string, int> good;
  int wrong = 0, overran = 0, crash = 0, other = 0;
  double longest = 0, overrun = 0;
  for (const CaseResult& r : results) {
    if (!r.good.empty()) ++good[r.good];
    wrong += r.wrong_exit_0;
    overran += r.overran;
    crash += r.crash;
    other += r.other;
    longest = std::max(longest, r.seconds);
    overrun = std::max(overrun, r.seconds - time_limit_seconds);
  }
  std::printf(
      "  outcomes       exact: %d, exact but for unseeable sectors: %d, failed cleanly: %d"
      "; wrong from a cache the drive hides: %d"
      "; wrong WAV with exit 0: %d, overran: %d, crash (signal or sanitizer): %d, other: %d\n",
      good["exact"], good["exact but for unseeable sectors"], good["failed cleanly"],
      good["wrong, from a cache the drive hides"], wrong, overran, crash, other);
  std::printf("  longest run %.1f s; the most past the limit %.1f s (allowed %.0f s)\n", longest,
              std::max(0.0, overrun), slack_seconds);
}

}  // namespace
}  // namespace tunecut::cdclip
