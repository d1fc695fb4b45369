// cdclip's AccurateRip verdicts on generated disc images, asked of a server on 127.0.0.1
// that plays the database with files made from the image's own sums: what the final line
// says, how often the database is asked, and that the copy is exact whatever it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/shifted_sums.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using namespace std::chrono_literals;
using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::RefusingLoopbackPort;
using tunecut::testing::TempDir;
using Reply = LoopbackHttpServer::Reply;

// The verdicts of the final lines in `err`, one per line: 'AccurateRip: confidence 7'.
std::vector<std::string> verdicts_in(const std::string& err) {
  // Each search looks for the comma, the blank and the name together, so at + 2 is where the
  // verdict starts, and it runs to the next comma. In 'x, AccurateRip: confidence 7, y' the match
  // is at 1 and the comma at 28, which gives the 25 characters from 3 on. With no later comma, end
  // is npos and substr stops at the end of the text.
  std::vector<std::string> verdicts;
  for (std::size_t at = err.find(", AccurateRip: "); at != std::string::npos;
       at = err.find(", AccurateRip: ", at + 1)) {
    const std::size_t end = err.find(',', at + 2);
    verdicts.push_back(err.substr(at + 2, end - at - 2));
  }
  return verdicts;
}

// Each test calls make_disc first: the disc's file, the program's environment and the exactness
// check are all built from the members it fills.
class AccurateRipProgram : public ::testing::Test {
 protected:
  // The order matters: the id is computed from the table of contents, and the database path from
  // the id.
  void make_disc(const DiscImageLayout& layout) {
    layout_ = layout;
    write_disc_image(dir_.path(), layout_);
    toc_ = generated_disc_toc(layout_);
    id_ = accuraterip_id(toc_);
    sums_ = generated_disc_sums(layout_);
    path_ = database_url("/db", id_);
  }

  // The database's file for the disc: the copy's sums with confidence 3 (v1) and 4 (v2),
  // and a pressing of other sums with confidence 9.
  std::string known_disc() const {
    // Flipping every bit makes each v1 sum differ from the copy's. The pressing with confidence 9
    // must therefore not count, and the expected verdict is 3 + 4 = 7.
    std::vector<Sums> other = sums_;
    for (Sums& s : other) s.accuraterip_v1 = ~s.accuraterip_v1;
    return database_file(
        id_, {pressing(toc_, sums_, SumVersion::v1, 3), pressing(toc_, sums_, SumVersion::v2, 4),
              pressing(toc_, other, SumVersion::v1, 9)});
  }

  // An image is looked up only when CDCLIP_ACCURATERIP asks for it, hence the "1". The cache lies
  // in the test's own folder, so no run sees an answer kept by another test, and no_proxy keeps a
  // configured proxy out of the way.
  void set_environment(ProgramRun& run, const std::string& base_url) const {
    run.env["CDCLIP_DEVICE"] = (dir_.path() / layout_.cue_name).string();
    run.env["CDCLIP_ACCURATERIP"] = "1";
    run.env["CDCLIP_ACCURATERIP_URL"] = base_url + "/db";
    run.env["XDG_CACHE_HOME"] = (dir_.path() / "cache").string();
    run.env["no_proxy"] = "127.0.0.1";
  }

  // `env` is applied after the common settings, so a test can replace one of them, or pass nullopt
  // in its place.
  ProgramResult cdclip(int track, const std::string& base_url,
                       const std::map<std::string, std::optional<std::string>>& env = {}) const {
    const std::string wav = "TRACK00" + std::to_string(track) + ".wav";
    ProgramRun run = tunecut::testing::built_program(
        "cdclip", {wav, "/track=" + std::to_string(track)}, dir_.path());
    set_environment(run, base_url);
    for (const auto& [name, value] : env) run.env[name] = value;
    return tunecut::testing::run_program(run);
  }

  // The WAV of `track` holds the image's audio of the track, bit for bit.
  bool is_exact(int track) const {
    const std::int32_t sectors = layout_.track_sectors[track - 1];
    // The whole file is compared, so a wrong header, a missing sample and a surplus byte at the
    // end all fail.
    const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(sectors)));
    const auto audio = track_audio(track, sectors);
    return dir_.read("TRACK00" + std::to_string(track) + ".wav") ==
           std::string(header.begin(), header.end()) + std::string(audio.begin(), audio.end());
  }

  TempDir dir_;
  DiscImageLayout layout_;
  DiscToc toc_;
  AccurateRipId id_;
  std::vector<Sums> sums_;
  std::string path_;
  LoopbackHttpServer server_;
};

TEST_F(AccurateRipProgram, AKnownDiscShowsItsConfidenceAndATunecutRunAsksOnce) {
  make_disc({{90, 120, 75, 80}, {}, "disc.cue", ""});
  server_.put(path_, {200, known_disc()});
  ProgramRun run = tunecut::testing::built_program("tunecut", {"4", "1-3"}, dir_.path());
  set_environment(run, server_.url());
  run.env["COMSPEC"] = std::nullopt;
  // The build's folder comes first, so a program looked up in PATH is the built one before any
  // installed one of the same name.
  run.env["PATH"] = tunecut::testing::bin_dir().string() + ":/usr/bin:/bin";
  const ProgramResult r = tunecut::testing::run_program(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(verdicts_in(r.err), std::vector<std::string>(3, "AccurateRip: confidence 7")) << r.err;
  // Three tracks were copied with one request between them; a second request for the same path
  // would make the list longer.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{path_});
  for (int track = 1; track <= 3; ++track) EXPECT_TRUE(is_exact(track)) << track;
}

TEST_F(AccurateRipProgram, EveryOtherOutcomeIsShownAndTheCopyStaysExact) {
  make_disc({{90, 120, 75}, {}, "disc.cue", ""});
  std::vector<Sums> other = sums_;
  // Both versions are changed, so neither can match by itself; crc32 stays as it was.
  for (Sums& s : other) s = {s.crc32, s.accuraterip_v1 + 1, s.accuraterip_v2 + 1};
  const std::string another_pressing =
      database_file(id_, {pressing(toc_, other, SumVersion::v1, 5)});
  // Whole, well-formed disc files are strung together until they pass 256 KiB, the default limit
  // of HttpLimits, so that the size is exceeded by content that is otherwise plausible.
  std::string oversized;
  while (oversized.size() <= std::size_t{256} * 1024) oversized += known_disc();
  RefusingLoopbackPort refusing;
  using Env = std::map<std::string, std::optional<std::string>>;
  struct Case {
    const char* what;
    std::optional<Reply> reply;  // none: nothing listens
    Env env;
    const char* verdict;
    // Counted at the case's own server, so it is 0 where the refusing port is asked instead.
    std::size_t requests;
  };
  // The two cases that end in 'off' have a server ready with a file that would give confidence 7,
  // so the verdict and the 0 requests come from the setting alone.
  const Case cases[] = {
      {"another pressing", Reply{200, another_pressing}, {}, "AccurateRip: no match", 1},
      {"unknown disc", Reply{404, "Not Found"}, {}, "AccurateRip: not in database", 1},
      {"no server", std::nullopt, {}, "AccurateRip: unreachable", 0},
      {"malformed answer", Reply{200, "<html>moved</html>"}, {}, "AccurateRip: unreachable", 1},
      {"oversized answer", Reply{200, oversized}, {}, "AccurateRip: unreachable", 1},
      {"turned off", Reply{200, known_disc()}, Env{{"CDCLIP_ACCURATERIP", "0"}}, "AccurateRip: off",
       0},
      {"an image, not asked for", Reply{200, known_disc()},
       Env{{"CDCLIP_ACCURATERIP", std::nullopt}}, "AccurateRip: off", 0},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server;
    if (c.reply) server.put(path_, *c.reply);
    // All cases ask for the same disc, so an outcome kept from the case before would answer this
    // one without a request.
    std::filesystem::remove_all(dir_.path() / "cache");
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r = cdclip(2, c.reply ? server.url() : refusing.url(), c.env);
    ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(verdicts_in(r.err), std::vector<std::string>{c.verdict}) << c.what << ": " << r.err;
    EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    EXPECT_TRUE(is_exact(2)) << c.what;
    // A refused connection is no reason to wait: far less than the connect limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what;
  }
}

TEST_F(AccurateRipProgram, AnImageKnownOnlyFromAShiftedPressingMatchesAtItsOffset) {
  make_disc({{90, 120, 75}, {}, "disc.cue", ""});
  // The disc's audio as one stream, silence beyond its ends.
  std::vector<std::uint8_t> disc;
  // The tracks are joined because a shifted track takes samples from its neighbours.
  for (int track = 1; track <= 3; ++track) {
    const auto audio = track_audio(track, layout_.track_sectors[track - 1]);
    disc.insert(disc.end(), audio.begin(), audio.end());
  }
  for (const int shift : {-40, 1500}) {
    SCOPED_TRACE(shift);
    std::vector<Sums> shifted;
    // The track's first frame within the disc, at 588 frames a sector: 0, then 90 * 588 = 52920,
    // then 210 * 588 = 123480.
    std::int64_t start = 0;
    for (int track = 1; track <= 3; ++track) {
      const TrackPlace place{std::int64_t{layout_.track_sectors[track - 1]} * 588, track == 1,
                             track == 3};
      shifted.push_back(
          sums_at_shift(place, shift, [&](std::int64_t first, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i < out.size(); ++i) {
              // `first` counts from the track's start. A first of -40 in track 2 is disc frame
              // 52880, near the end of track 1; in track 1 it lies before the disc and reads as
              // silence.
              const std::int64_t at = (start + first) * frame_bytes + static_cast<std::int64_t>(i);
              out[i] = at >= 0 && at < static_cast<std::int64_t>(disc.size()) ? disc[at] : 0;
            }
          }));
      start += std::int64_t{layout_.track_sectors[track - 1]} * 588;
    }
    // Both sums of the shifted pressing match at the same offset, so their confidences add up: 4 +
    // 8 = 12.
    server_.put(path_, {200, database_file(id_, {pressing(toc_, shifted, SumVersion::v1, 4),
                                                 pressing(toc_, shifted, SumVersion::v2, 8)})});
    for (int track = 1; track <= 3; ++track) {
      // Each shift has a cache folder of its own; with a shared one, the file kept for -40 would
      // still answer for 1500, as the disc and its path are the same.
      const ProgramResult r =
          cdclip(track, server_.url(),
                 {{"XDG_CACHE_HOME", (dir_.path() / "cache" / std::to_string(shift)).string()}});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(verdicts_in(r.err),
                std::vector<std::string>{"AccurateRip: confidence 12 at offset " +
                                         std::string(shift > 0 ? "+" : "") + std::to_string(shift) +
                                         " (another pressing)"})
          << r.err;
      EXPECT_TRUE(is_exact(track)) << track;
    }
  }
}

TEST_F(AccurateRipProgram, AFailureIsKeptSoTheNextTracksDoNotAskAgain) {
  make_disc({{90, 120, 75}, {}, "disc.cue", ""});
  RefusingLoopbackPort refusing;
  for (int track = 1; track <= 3; ++track)
    EXPECT_EQ(verdicts_in(cdclip(track, refusing.url()).err),
              std::vector<std::string>{"AccurateRip: unreachable"});
  // The server is back, but the failure counts for a while yet.
  server_.put(path_, {200, known_disc()});
  // The address differs from the refused one, yet the kept failure still answers.
  EXPECT_EQ(verdicts_in(cdclip(1, server_.url()).err),
            std::vector<std::string>{"AccurateRip: unreachable"});
  // No request arrived, so the verdict came from the cache and not from a second failed attempt.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AccurateRipProgram, AnEnhancedCdCountsItsAudioTracksUpToTheEndOfItsDataTrack) {
  // Three audio tracks, then a data track in a session of its own, 11400 sectors after
  // the audio: the id counts three audio tracks, the lead-out after the data track and
  // four tracks in the CDDB id.
  make_disc({{90, 120, 75, 200}, {4}, "disc.cue", ""});
  const std::string name = database_file_name(id_);
  EXPECT_TRUE(name.starts_with("dBAR-003-") && name.ends_with("04.bin")) << name;
  // 485 is the length of all four tracks, 90 + 120 + 75 + 200, which puts the lead-out at sector
  // 11885.
  EXPECT_EQ(toc_.lead_out_sector, 485 + 11400);
  server_.put(path_, {200, known_disc()});
  for (int track = 1; track <= 3; ++track) {
    const ProgramResult r = cdclip(track, server_.url());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(verdicts_in(r.err), std::vector<std::string>{"AccurateRip: confidence 7"}) << r.err;
  }
  // Three separate runs made one request: the file passes from one process to the next through the
  // cache folder.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{path_});
}

TEST_F(AccurateRipProgram, CtrlCEndsTheWaitForTheDatabaseAndLeavesNoFailureKept) {
  make_disc({{90, 120, 75}, {}, "disc.cue", ""});
  server_.put(path_, {200, known_disc(), LoopbackHttpServer::Delivery::stall});
  // cdclip started by hand, so that it can be signalled while it waits: its environment
  // made before the fork (the server's thread runs meanwhile), standard error to a file.
  ProgramRun run =
      tunecut::testing::built_program("cdclip", {"TRACK001.wav", "/track=1"}, dir_.path());
  set_environment(run, server_.url());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Names that the run sets itself are skipped here, so no variable appears twice.
    if (!run.env.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  // Every entry must hold a value here, as nullopt cannot be dereferenced.
  for (const auto& [name, value] : run.env) env.push_back(name + "=" + *value);
  // These point into the strings of run.argv and env, which must stay unchanged until the exec.
  std::vector<char*> argv, envp;
  for (std::string& a : run.argv) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string err_path = (dir_.path() / "err.txt").string();
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  // With another thread running, the child may make only async-signal-safe calls before the exec:
  // an allocation could wait forever for a lock that thread held at the fork.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    ::dup2(err, 2);
    ::signal(SIGINT, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(err);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The signal must come while the program waits for the answer, so it is held back until the
  // request has arrived.
  while (server_.requests().empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
  // A check that goes on after a failure, so that the child is still signalled and waited for.
  EXPECT_EQ(server_.requests().size(), 1u);
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Far sooner than the whole request's 12 seconds; the copy was complete before.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
  // A process killed by SIGINT would fail WIFEXITED; the program has to handle the signal and end
  // normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(verdicts_in(tunecut::testing::read_file(err_path)),
            std::vector<std::string>{"AccurateRip: unreachable"});
  EXPECT_TRUE(is_exact(1));
  // The next run asks again.
  server_.put(path_, {200, known_disc()});
  // The cache folder is the same as before, so a failure kept by the interrupted run would show as
  // 'unreachable' here.
  EXPECT_EQ(verdicts_in(cdclip(1, server_.url()).err),
            std::vector<std::string>{"AccurateRip: confidence 7"});
}

}  // namespace
}  // namespace tunecut::cdclip
