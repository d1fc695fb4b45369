// The drive offset list: its records read from a file made to their layout, a record that
// does not parse left out, a drive found as the list names it, and the list asked for once
// through the cache from a server on 127.0.0.1, broken lists changing nothing.
#include "cdclip/accuraterip/drive_offset_list.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cdclip/accuraterip/accuraterip_cache.h"
#include "cdclip/accuraterip/drive_offset_lookup.h"
#include "testing/cdclip/database_file.h"
#include "testing/cdclip/loopback_http_server.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::LoopbackHttpServer;
using tunecut::testing::TempDir;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DriveOffsetList, RecordsAreReadAsTheListWritesThemAndBadOnesAreLeftOut) {
  std::string file = drive_offset_list_file({
      {"PIONEER - BD-RW   BDR-X13U", 667},
      {"- CD-ROM DRIVE 52X", -1164},
      {"HL-DT-ST - DVDRAM GH24NSD1", 6},
      {"EDGE - FAR OUT", 2940},
      {"EDGE - TOO FAR", 2941},            // beyond the range
      {"EDGE - BELOW", -2941},             // beyond the range
      {"LONGVENDOR - MODEL", 10},          // a vendor of nine characters
      {"ACME - A MODEL OF 17 CHARS", 10},  // a model of seventeen
      {"ACME -", 12},                      // no model
      {"NO SEPARATOR HERE", 14},           // no ' - '
      {"ACME - B\xE9TA", 16},              // not ASCII
  });
  const auto records = parse_drive_offset_list(bytes_of(file));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  EXPECT_EQ((*records)[0].vendor, "PIONEER");
  EXPECT_EQ((*records)[0].model, "BD-RW   BDR-X13U");
  EXPECT_EQ((*records)[1].vendor, "");
  EXPECT_EQ((*records)[1].model, "CD-ROM DRIVE 52X");
  EXPECT_EQ((*records)[1].offset, -1164);
  EXPECT_EQ((*records)[3].offset, 2940);

  // A drive as its INQUIRY answer names it: blanks padding both, any ASCII case.
  const struct {
    const char* vendor;
    const char* model;
    std::optional<int> offset;
  } drives[] = {
      {"PIONEER ", "BD-RW   BDR-X13U", 667},
      {"pioneer", "bd-rw   bdr-x13u  ", 667},
      {"PIONEER", "BD-RW BDR-X13U", std::nullopt},  // the inner blanks count
      {"", "CD-ROM DRIVE 52X", -1164},
      {"HL-DT-ST", "DVDRAM GH24NSD1 ", 6},
      {"HL-DT-ST", "DVDRAM GH24NSD2", std::nullopt},
      {"EDGE", "TOO FAR", std::nullopt},
      {"PIONEER", "", std::nullopt},
  };
  for (const auto& d : drives)
    EXPECT_EQ(listed_offset(*records, d.vendor, d.model), d.offset) << d.vendor << "/" << d.model;

  // No whole number of records, or no record that parses: no list.
  EXPECT_FALSE(parse_drive_offset_list(bytes_of(file.substr(0, file.size() - 1))));
  EXPECT_FALSE(parse_drive_offset_list(bytes_of(file + "x")));
  EXPECT_FALSE(parse_drive_offset_list({}));
  EXPECT_FALSE(parse_drive_offset_list(bytes_of(drive_offset_list_file({{"EDGE - BAD", 3000}}))));
  EXPECT_FALSE(parse_drive_offset_list(bytes_of(std::string(std::size_t{69} * 3, '\0'))));
}

struct ListLookups {
  ListLookups() { ::setenv("no_proxy", "127.0.0.1", 1); }
  std::optional<int> offset(const std::string& base_url, bool on = true) {
    AccurateRipSettings settings;
    settings.on = on;
    settings.base_url = base_url;
    settings.cache_folder = cache.path() / "cdclip";
    return drive_list_offset(settings, "PIONEER", "BD-RW   BDR-X13U",
                             [this](const std::string& url, const HttpLimits& limits) {
                               ++requests;
                               return http_get(url, limits);
                             });
  }
  TempDir cache;
  int requests = 0;
};

TEST(DriveOffsetLookup, TheListIsAskedForOnceAndKeptForThirtyDays) {
  LoopbackHttpServer server;
  server.put(
      "/db/DriveOffsets.bin",
      {200, drive_offset_list_file({{"ACME - OTHER", 1}, {"PIONEER - BD-RW   BDR-X13U", 667}})});
  ListLookups lookups;
  EXPECT_EQ(lookups.offset(server.url() + "/db", false), std::nullopt);
  EXPECT_EQ(lookups.requests, 0);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(lookups.offset(server.url() + "/db"), 667);
  EXPECT_EQ(lookups.requests, 1);
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/db/DriveOffsets.bin"});

  // Kept 29 days ago it still counts; 31 days ago it is asked for again.
  const CacheFolder folder(lookups.cache.path() / "cdclip");
  for (const auto& [days, asks] : {std::pair{29, 1}, std::pair{31, 2}}) {
    CacheEntry entry = *folder.load(drive_offset_list_name);
    entry.written_unix_seconds =
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(24 * days))
            .count();
    ASSERT_TRUE(folder.store(drive_offset_list_name, entry));
    EXPECT_EQ(lookups.offset(server.url() + "/db"), 667) << days;
    EXPECT_EQ(lookups.requests, asks) << days;
  }
}

TEST(DriveOffsetLookup, ABrokenOrMissingListGivesNoOffsetAndIsAskedForOnce) {
  LoopbackHttpServer server;
  const std::string good = drive_offset_list_file({{"PIONEER - BD-RW   BDR-X13U", 667}});
  const struct {
    const char* name;
    LoopbackHttpServer::Reply reply;
  } rows[] = {
      {"cut short", {200, good.substr(0, 60)}},
      {"offset out of range",
       {200, drive_offset_list_file({{"PIONEER - BD-RW   BDR-X13U", 4000}})}},
      {"another page", {200, std::string(69, 'x')}},
      {"not found", {404, ""}},
      {"server error", {500, good}},
      {"truncated transfer", {200, good, LoopbackHttpServer::Delivery::truncated}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.put("/db/DriveOffsets.bin", row.reply);
    ListLookups lookups;
    EXPECT_EQ(lookups.offset(server.url() + "/db"), std::nullopt);
    EXPECT_EQ(lookups.offset(server.url() + "/db"), std::nullopt);
    EXPECT_EQ(lookups.requests, 1) << "the failure is kept";
  }
  // A kept list that no longer parses is not used: the list is asked for again.
  server.put("/db/DriveOffsets.bin", {200, good});
  ListLookups lookups;
  const CacheFolder folder(lookups.cache.path() / "cdclip");
  const std::string broken = good.substr(1);
  ASSERT_TRUE(
      folder.store(drive_offset_list_name, {DatabaseState::found,
                                            {broken.begin(), broken.end()},
                                            std::chrono::duration_cast<std::chrono::seconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count()}));
  EXPECT_EQ(lookups.offset(server.url() + "/db"), 667);
  EXPECT_EQ(lookups.requests, 1);
}

}  // namespace
}  // namespace tunecut::cdclip
