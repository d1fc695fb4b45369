// One AccurateRip lookup of a 12-track disc, as one run of cdclip makes it, against a
// server on 127.0.0.1: asked over HTTP (no cache), answered from the cache folder, and a
// refused connection. The figure that matters is the cached one: every track of a disc but
// the first pays it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "cdclip/accuraterip/accuraterip_cache.h"
#include "cdclip/accuraterip/accuraterip_lookup.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/fake_disc.h"
#include "testing/cdclip/loopback_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace tunecut::cdclip;
using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::RefusingLoopbackPort;

// The disc, its table of contents, sums and server that all rows share. Members initialise in the
// order they are declared, so layout has to stay ahead of toc, sums and disc, which are built from
// it, and toc ahead of id.
struct Disc12 {
  DiscImageLayout layout{track_lengths(12, 4), {}, "disc.cue", ""};
  DiscToc toc = generated_disc_toc(layout);
  AccurateRipId id = accuraterip_id(toc);
  std::vector<Sums> sums = generated_disc_sums(layout);
  FakeDisc disc{layout.track_sectors};
  LoopbackHttpServer server;
  fs::path cache;

  Disc12() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    char pattern[] = "/tmp/accuraterip-bench-XXXXXX";
    // The cache folder is a child of the temporary one, so the destructor removes its parent to
    // take both away.
    cache = fs::path(::mkdtemp(pattern)) / "cdclip";
    // Five pressings, as a well-known disc has.
    std::vector<std::vector<AnswerTrack>> blocks;
    // Odd confidences carry v1 sums and even ones v2: 1, 3 and 5 against 2 and 4.
    for (std::uint8_t confidence = 1; confidence <= 5; ++confidence)
      blocks.push_back(
          pressing(toc, sums, confidence % 2 ? SumVersion::v1 : SumVersion::v2, confidence));
    server.put(database_url("/db", id), {200, database_file(id, blocks)});
  }
  ~Disc12() { fs::remove_all(cache.parent_path()); }

  AccurateRipSettings settings(const std::string& url, bool cached) const {
    AccurateRipSettings s;
    s.on = true;
    s.base_url = url + "/db";
    if (cached) s.cache_folder = cache;
    return s;
  }
};

// Built on the first call and kept until the program exits. Each row calls it before its timed
// loop, which keeps the set-up out of the figures.
Disc12& disc12() {
  static Disc12 disc;
  return disc;
}

void check_verdict(benchmark::State& state, AccurateRipLookup& lookup, TrackVerdict::Kind kind) {
  const Disc12& d = disc12();
  // Track numbers start at 1 and the sums at index 0, so track 5 goes with sums[4].
  if (lookup.verdict_for(d.disc.track(5), d.sums[4]).kind != kind)
    state.SkipWithError("wrong verdict");
}

void BM_LookupAskedOverHttp(benchmark::State& state) {
  Disc12& d = disc12();
  for (auto _ : state) {
    AccurateRipLookup lookup(d.disc, d.settings(d.server.url(), false));
    check_verdict(state, lookup, TrackVerdict::Kind::confidence);
  }
}
BENCHMARK(BM_LookupAskedOverHttp)->Unit(benchmark::kMicrosecond);

void BM_LookupFromTheCache(benchmark::State& state) {
  Disc12& d = disc12();
  AccurateRipLookup first(d.disc, d.settings(d.server.url(), true));
  // Fills the cache before timing starts; the request count is taken afterwards, so this lookup's
  // own request is not held against the loop.
  first.answer();
  const std::size_t asked = d.server.requests().size();
  for (auto _ : state) {
    AccurateRipLookup lookup(d.disc, d.settings(d.server.url(), true));
    check_verdict(state, lookup, TrackVerdict::Kind::confidence);
  }
  // The server outlives the rows and its count may include earlier ones, so only growth since the
  // warm-up shows that an iteration went to the server.
  if (d.server.requests().size() != asked) state.SkipWithError("the cache was not used");
}
BENCHMARK(BM_LookupFromTheCache)->Unit(benchmark::kMicrosecond);

void BM_LookupRefused(benchmark::State& state) {
  Disc12& d = disc12();
  RefusingLoopbackPort refusing;
  for (auto _ : state) {
    // Without a cache folder set here, an answer stored by the cached row cannot stand in for the
    // refused connection.
    AccurateRipLookup lookup(d.disc, d.settings(refusing.url(), false));
    check_verdict(state, lookup, TrackVerdict::Kind::unreachable);
  }
}
BENCHMARK(BM_LookupRefused)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
