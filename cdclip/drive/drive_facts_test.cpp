// The drive's facts kept by disc: the entry read back as written, for its own TOC alone,
// malformed entries refused, and the day's lifetime.
#include "cdclip/drive/drive_facts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::TempDir;

// Checks the entry's text and its cache file against one sample disc of two audio tracks and a
// data track. The tests encode the same rich set of facts, then read it back, spoil it one spot at
// a time, or store it and load it at shifted times. Time is passed in as a number, so no test
// waits or depends on the clock.
const std::vector<TrackSpan> tracks = {
    {1, 0, 15000, true}, {2, 15000, 20000, true}, {3, 46450, 5000, false}};
// Built from `tracks`, so it must stay below it: globals in one file are initialized in the order
// they stand.
const std::string key = drive_toc_key(tracks, 51450);

// Sets each kind of fact at least once, with texts that need escaping. A new kind of fact belongs
// here too, or the round trip does not cover it.
DriveFacts rich_facts() {
  DriveFacts facts;
  facts.pregaps_known = true;
  facts.pregaps = {{2, 150}};
  DiscMetadata& m = facts.metadata;
  m.catalog = "0724384260910";
  m.title = "Back\\slash and\nnewline";
  // The tab and 0x7F are written as \x09 and \x7F; the two bytes of the accented letter go through
  // unescaped.
  m.performer = "Tab\there \x7f and caf\xc3\xa9";
  m.tracks[1].isrc = "GBAYE6800011";
  m.tracks[1].pre_emphasis = true;
  m.tracks[1].title = "One";
  m.tracks[2].copy_permitted = true;
  m.tracks[2].songwriter = "x\\n";  // a backslash and an n, not a newline
  return facts;
}

// Compares the encoded texts, with one fixed time so that only facts can differ. A fact the
// encoder left out would go unnoticed here, which is why the round trip also checks some fields
// directly.
bool same(const DriveFacts& a, const DriveFacts& b) {
  return encode_drive_facts(a, key, 1) == encode_drive_facts(b, key, 1);
}

TEST(DriveFacts, ReadsBackWhatItWritesForItsOwnTocAlone) {
  const DriveFacts facts = rich_facts();
  const std::string text = encode_drive_facts(facts, key, 1766000000);
  const auto kept = decode_drive_facts(text, key);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->written_unix_seconds, 1766000000);
  EXPECT_TRUE(same(kept->facts, facts));
  EXPECT_EQ(kept->facts.metadata.title, facts.metadata.title);
  EXPECT_EQ(kept->facts.metadata.tracks.at(2).songwriter, "x\\n");
  EXPECT_EQ(kept->facts.metadata.tracks.size(), 2u);

  DriveFacts unknown;
  // A track without facts still has to come back, through its bare track line.
  unknown.metadata.tracks[1];
  const auto none = decode_drive_facts(encode_drive_facts(unknown, key, 5), key);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->facts.pregaps_known);
  EXPECT_EQ(none->facts.metadata.tracks.size(), 1u);

  std::vector<TrackSpan> other = tracks;
  // One sector less in track 2 is enough to make another key.
  other[1].length_sectors -= 1;
  const std::string other_key = drive_toc_key(other, 51450);
  EXPECT_FALSE(decode_drive_facts(text, other_key)) << "another TOC";
  EXPECT_NE(drive_facts_file_name(other_key), drive_facts_file_name(key));
  EXPECT_EQ(drive_facts_file_name(key).rfind("drive-", 0), 0u);
}

TEST(DriveFacts, RefusesAMalformedEntry) {
  const std::string text = encode_drive_facts(rich_facts(), key, 1766000000);
  // Changes the first match only. A `from` that is not in the text fails the test, so a case
  // cannot quietly run on an unchanged entry.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // Each case spoils one thing in an entry that is otherwise valid, so the refusal comes from that
  // thing. "cut short" drops the four characters of the end line, leaving whole lines before it.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", text.substr(0, text.size() - 4)},
      {"no last newline", text.substr(0, text.size() - 1)},
      {"after its end", text + "pregap 3 10\n"},
      {"another format", replaced("facts 1", "facts 2")},
      {"a time that is no number", replaced("written 1766000000", "written soon")},
      {"a pregap of nothing", replaced("pregap 2 150", "pregap 2 0")},
      {"a pregap of track 0", replaced("pregap 2 150", "pregap 0 150")},
      {"an ISRC too short", replaced("GBAYE6800011", "GBAYE680001")},
      {"a bad catalog", replaced("0724384260910", "07243842609X0")},
      {"an unknown flag", replaced("pre_emphasis", "loud")},
      {"a track's fact before its track", replaced("track 1\n", "")},
      {"a bad escape", replaced("Back\\\\slash", "Back\\qslash")},
      {"an unknown line", replaced("end\n", "genre 0 Rock\nend\n")},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_drive_facts(c.text, key)) << c.name;

  DriveFacts unknown;
  std::string claimed = encode_drive_facts(unknown, key, 1);
  // The search finds the last line and not the key's "end51450", where a digit follows the word.
  claimed.insert(claimed.find("end\n"), "pregap 2 150\n");
  EXPECT_FALSE(decode_drive_facts(claimed, key)) << "a pregap of pregaps unknown";
}

TEST(DriveFacts, KeepsAnEntryForADay) {
  TempDir dir;
  const std::string folder = (dir.path() / "cache" / "cdclip").string();
  const std::int64_t now = 1766000000;
  EXPECT_FALSE(load_drive_facts(folder, key, now)) << "nothing kept yet";
  ASSERT_TRUE(store_drive_facts(folder, key, rich_facts(), now));
  // Both sides of the limit: 86399 is the last second that counts and 86400 the first that does
  // not. At -60 the entry was written after the time of the load.
  for (const auto& [later, kept] :
       {std::pair{0, true}, {3600, true}, {86399, true}, {86400, false}, {-60, false}}) {
    const auto got = load_drive_facts(folder, key, now + later);
    EXPECT_EQ(got.has_value(), kept) << later << " seconds later";
    if (got) {
      EXPECT_TRUE(same(*got, rich_facts()));
    }
  }
  EXPECT_FALSE(load_drive_facts(folder, drive_toc_key(tracks, 51451), now)) << "another TOC";

  // A malformed entry is passed over, and the next store replaces it.
  const fs::path file = fs::path(folder) / drive_facts_file_name(key);
  // The first two lines are right, so the refusal comes from the missing rest. The unnamed stream
  // closes at the end of this statement, so the text is in the file before the load.
  std::ofstream(file, std::ios::trunc) << "cdclip drive facts 1\ntoc " << key << "\n";
  EXPECT_FALSE(load_drive_facts(folder, key, now));
  ASSERT_TRUE(store_drive_facts(folder, key, rich_facts(), now));
  EXPECT_TRUE(load_drive_facts(folder, key, now));

  // A regular file stands where the parent folder would have to be, so the folder cannot be made.
  std::ofstream(dir.path() / "file") << "a file";
  EXPECT_FALSE(store_drive_facts((dir.path() / "file" / "cdclip").string(), key, rich_facts(), now))
      << "no folder to keep it in";
}

}  // namespace
}  // namespace tunecut::cdclip
