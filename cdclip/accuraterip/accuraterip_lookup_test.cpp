// Looking a disc up through the cache and over HTTP, against a server on 127.0.0.1 that
// plays the database: one request per disc whatever the answer, and every kind of broken
// answer taken for no answer.
#include "cdclip/accuraterip/accuraterip_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "cdclip/accuraterip/accuraterip_cache.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/fake_disc.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using namespace std::chrono_literals;
using Kind = TrackVerdict::Kind;
using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::RefusingLoopbackPort;
using tunecut::testing::TempDir;

const DiscImageLayout layout{{90, 120, 75}, {}, "disc.cue", ""};

struct Lookups {
  // A proxy that the environment names must not stand between the test and its server.
  Lookups() { ::setenv("no_proxy", "127.0.0.1", 1); }

  TempDir cache;
  int requests = 0;

  // A lookup as one run of cdclip makes it, through the shared cache folder.
  AccurateRipLookup lookup(const Disc& disc, const std::string& base_url, HttpLimits limits = {}) {
    AccurateRipSettings settings;
    settings.on = true;
    settings.base_url = base_url;
    settings.cache_folder = cache.path() / "cdclip";
    settings.limits = std::move(limits);
    return AccurateRipLookup(disc, settings, [this](const std::string& url, const HttpLimits& l) {
      ++requests;
      return http_get(url, l);
    });
  }
};

TEST(AccurateRipLookup, AKnownDiscIsAskedForOnceForAllItsTracks) {
  LoopbackHttpServer server;
  const DiscToc toc = generated_disc_toc(layout);
  const AccurateRipId id = accuraterip_id(toc);
  const std::vector<Sums> sums = generated_disc_sums(layout);
  std::vector<Sums> other_pressing = sums;
  for (Sums& s : other_pressing) s.accuraterip_v1 ^= 0x5a5a;
  server.put(database_url("/db", id),
             {200, database_file(id, {pressing(toc, sums, SumVersion::v1, 3),
                                      pressing(toc, sums, SumVersion::v2, 4),
                                      pressing(toc, other_pressing, SumVersion::v1, 9)})});
  FakeDisc disc(layout.track_sectors);
  Lookups lookups;
  for (int track = 1; track <= 3; ++track) {
    AccurateRipLookup lookup = lookups.lookup(disc, server.url() + "/db");
    EXPECT_EQ(lookup.verdict_for(disc.track(track), sums[track - 1]),
              (TrackVerdict{Kind::confidence, 7}))
        << track;
    // A copy with one sample wrong matches nothing.
    Sums wrong = sums[track - 1];
    wrong.accuraterip_v1 += 1;
    wrong.accuraterip_v2 += 1;
    EXPECT_EQ(lookup.verdict_for(disc.track(track), wrong), (TrackVerdict{Kind::no_match, 0}));
  }
  EXPECT_EQ(lookups.requests, 1);
  EXPECT_EQ(server.requests(), std::vector<std::string>{database_url("/db", id)});
}

TEST(AccurateRipLookup, ADiscWithItsDataTrackFirstHasItsAudioInTheSlotsFromTheSecond) {
  // The database keeps a blank slot for the data track and as many slots as audio tracks,
  // so the last audio track has none.
  const DiscImageLayout mixed{{75, 90, 120}, {1}, "disc.cue", ""};
  const DiscToc toc = generated_disc_toc(mixed);
  const AccurateRipId id = accuraterip_id(toc);
  const std::vector<Sums> sums = generated_disc_sums(mixed);
  LoopbackHttpServer server;
  server.put(database_url("", id),
             {200, database_file(id, {pressing(toc, sums, SumVersion::v2, 2)})});
  FakeDisc disc(mixed.track_sectors);
  disc.make_data_track(1);
  Lookups lookups;
  AccurateRipLookup lookup = lookups.lookup(disc, server.url());
  EXPECT_EQ(lookup.verdict_for(disc.track(2), sums[1]), (TrackVerdict{Kind::confidence, 2}));
  EXPECT_EQ(lookup.verdict_for(disc.track(3), sums[2]), (TrackVerdict{Kind::no_match, 0}));
}

TEST(AccurateRipLookup, NoUsableAnswerIsKeptTooAndAskedForOnce) {
  const DiscToc toc = generated_disc_toc(layout);
  const AccurateRipId id = accuraterip_id(toc);
  const std::string answer =
      database_file(id, {pressing(toc, generated_disc_sums(layout), SumVersion::v1, 3)});
  HttpLimits limits;
  limits.connect = 2s;
  limits.whole = 500ms;
  limits.most_bytes = answer.size() * 4;
  using Delivery = LoopbackHttpServer::Delivery;
  struct Case {
    const char* what;
    std::optional<LoopbackHttpServer::Reply> reply;  // none: nothing listens on the port
    DatabaseState state;
  };
  const Case cases[] = {
      {"unknown disc", LoopbackHttpServer::Reply{404, "no such file", Delivery::whole},
       DatabaseState::not_in_database},
      {"no server", std::nullopt, DatabaseState::unreachable},
      {"server error", LoopbackHttpServer::Reply{500, answer, Delivery::whole},
       DatabaseState::unreachable},
      // Whole blocks came, but not all the blocks announced.
      {"truncated", LoopbackHttpServer::Reply{200, answer, Delivery::truncated},
       DatabaseState::unreachable},
      {"oversized",
       LoopbackHttpServer::Reply{200, answer + answer + answer + answer + answer, Delivery::whole},
       DatabaseState::unreachable},
      {"malformed", LoopbackHttpServer::Reply{200, answer.substr(1), Delivery::whole},
       DatabaseState::unreachable},
      {"stalled", LoopbackHttpServer::Reply{200, answer, Delivery::stall},
       DatabaseState::unreachable},
  };
  FakeDisc disc(layout.track_sectors);
  for (const Case& c : cases) {
    LoopbackHttpServer server;
    RefusingLoopbackPort refusing;
    if (c.reply) server.put(database_url("/db", id), *c.reply);
    const std::string base = (c.reply ? server.url() : refusing.url()) + "/db";
    Lookups lookups;
    const auto started = std::chrono::steady_clock::now();
    for (int run = 0; run < 3; ++run)
      EXPECT_EQ(lookups.lookup(disc, base, limits).answer().state, c.state) << c.what;
    // One wait at most, and never longer than the whole request may take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.what;
    EXPECT_EQ(lookups.requests, 1) << c.what;
    EXPECT_EQ(server.requests().size(), c.reply ? 1u : 0u) << c.what;
  }
}

TEST(AccurateRipLookup, AnEntryPastItsLifetimeIsAskedForAgain) {
  LoopbackHttpServer server;
  FakeDisc disc(layout.track_sectors);
  const std::string name = database_file_name(accuraterip_id(disc_toc(disc)));
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  struct Case {
    CacheEntry entry;
    int requests;
  };
  const Case cases[] = {
      {{DatabaseState::unreachable, {}, now - 660}, 1},
      {{DatabaseState::unreachable, {}, now - 540}, 0},
      {{DatabaseState::not_in_database, {}, now - 3600}, 0},
      // An entry that is no answer for the disc is not used.
      {{DatabaseState::found, {'x'}, now}, 1},
  };
  for (const Case& c : cases) {
    Lookups lookups;
    ASSERT_TRUE(CacheFolder(lookups.cache.path() / "cdclip").store(name, c.entry));
    lookups.lookup(disc, server.url()).answer();
    EXPECT_EQ(lookups.requests, c.requests) << "state " << static_cast<int>(c.entry.state);
  }
}

TEST(AccurateRipLookup, TurnedOffAsksNothing) {
  FakeDisc disc(layout.track_sectors);
  int requests = 0;
  AccurateRipLookup lookup(disc, AccurateRipSettings{}, [&](const std::string&, const HttpLimits&) {
    ++requests;
    return HttpAnswer{};
  });
  EXPECT_EQ(lookup.verdict_for(disc.track(1), {}), (TrackVerdict{Kind::off, 0}));
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace tunecut::cdclip
