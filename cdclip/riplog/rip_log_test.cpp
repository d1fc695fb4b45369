// cdclip.log's records line for line, their seals and what the check finds in a log
// that was changed, and which disc record a new one repeats.
#include "cdclip/riplog/rip_log.h"

#include <gtest/gtest.h>

#include "cdclip/riplog/musicbrainz_id.h"

namespace tunecut::cdclip {
namespace {

// An enhanced CD: two audio tracks, the second's pregap at the end of the first, its data
// track in a second session.
LogDisc enhanced_cd_in_a_drive() {
  LogDisc disc;
  disc.date = "2026-05-01T12:34:56Z";
  disc.version = "1.0.0";
  disc.drive = "TUNECUT FAKE DRIVE 1.0";
  disc.read_offset_samples = 6;
  disc.read_offset_source = "set";
  // Track 2 starts at 4500 and track 3 at 20437, but the audio is only 4537 sectors long: the
  // other 11400 are the gap between the sessions. The data track runs to the lead-out, 30000 -
  // 20437 = 9563.
  disc.toc = {{{1, 0, true}, {2, 4500, true}, {3, 20437, false}}, 30000};
  // After each span come the pregap sectors held in the track before, the silent ones, and the
  // session that the track opens, 0 for none.
  disc.gaps.tracks = {{{1, 0, 4500, true}, 0, 0, 0},
                      {{2, 4500, 4537, true}, 20, 0, 0},
                      {{3, 20437, 9563, false}, 0, 150, 2}};
  return disc;
}

TEST(RipLog, TheDiscRecordGivesTheSourceOffsetTocAndIds) {
  const LogDisc disc = enhanced_cd_in_a_drive();
  // The id is computed here and not spelled out, so this test checks where it is written and not
  // its value.
  const std::string musicbrainz = musicbrainz_disc_id(musicbrainz_toc(disc.toc));
  // Times are minutes, seconds and 75ths: 20437 is 272 seconds and 37 sectors, 04:32:37. In the
  // CDDB id the starts fall in seconds 2, 62 and 274, whose digits add up to 23, 0x17; the 400
  // seconds of disc are 0x190, with 3 tracks. The MusicBrainz lookup counts only the audio, so its
  // lead-out is 4500 + 4537 + 150 = 9187.
  EXPECT_EQ(disc_record(disc),
            "disc:\n"
            "  date: 2026-05-01T12:34:56Z\n"
            "  cdclip: 1.0.0\n"
            "  drive: TUNECUT FAKE DRIVE 1.0\n"
            "  read offset: +6\n"
            "  read offset source: set\n"
            "  tracks: 3\n"
            "  track 01: audio, start 0 (00:00:00), length 4500 (01:00:00)\n"
            "  track 01 pregap: none\n"
            // The first session ends a session's gap before the data track.
            "  track 02: audio, start 4500 (01:00:00), length 4537 (01:00:37)\n"
            "  track 02 pregap: 20 (00:00:20), held 20\n"
            "  track 03: data, start 20437 (04:32:37), length 9563 (02:07:38)\n"
            "  track 03 pregap: 150 (00:02:00), silent 150\n"
            "  track 03 session: 2\n"
            "  lead-out: 30000 (06:40:00)\n"
            // Against the true lead-out, after the data track: 0 + 4500 + 30000, and
            // 1 * 1 + 4500 * 2 + 30000 * 3.
            "  AccurateRip id: 002-000086c4-000182b9-17019003\n"
            "  CDDB id: 17019003\n"
            "  MusicBrainz disc id: " +
                musicbrainz +
                "\n"
                "  MusicBrainz lookup: https://musicbrainz.org/cdtoc/attach?id=" +
                musicbrainz + "&tracks=2&toc=1+2+9187+150+4650\n");
  LogDisc image = disc;
  image.drive.clear();
  image.image = "/music/disc\n.cue";
  image.read_offset_samples.reset();
  image.read_offset_source = "none";
  const std::string text = disc_record(image);
  // The line end in the path becomes a question mark, and an offset that is not set reads as 0.
  EXPECT_NE(
      text.find("\n  image: /music/disc?.cue\n  read offset: 0\n  read offset source: none\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find("drive"), std::string::npos) << text;
  // A disc that cannot tell where its pregaps are says so of every track.
  LogDisc unknown = disc;
  // The gaps themselves are left filled in, so the flag alone must turn each pregap to unknown
  // while the session line stays.
  unknown.gaps.pregaps_known = false;
  const std::string without = disc_record(unknown);
  for (const char* line : {"\n  track 01 pregap: unknown\n", "\n  track 02 pregap: unknown\n",
                           "\n  track 03 pregap: unknown\n  track 03 session: 2\n"})
    EXPECT_NE(without.find(line), std::string::npos) << line << without;
}

TEST(RipLog, TheTrackRecordGivesTheCopysSumsAndOutcome) {
  LogTrack track;
  track.date = "2026-05-01T12:35:00Z";
  track.number = 2;
  track.file = "TRACK002.wav";
  track.sectors = 4500;
  CopyResult copy;
  // In order, the CRC32 and the AccurateRip sums v1 and v2. The small v1 shows the zeros in front.
  copy.sums = {0x1A2B3C4Du, 0x0000BEEFu, 0xCAFE0001u};
  copy.test_crc32 = 0x0BADF00Du;
  copy.reader = "drive TUNECUT FAKE DRIVE 1.0, read offset +6";
  copy.reread_sectors = 3;
  copy.replaced_sectors = 1;
  track.copy = copy;
  track.verdict = "AccurateRip: confidence 5";
  // 4500 sectors play for 60 seconds, so 4 seconds make the speed 15.0x.
  track.elapsed_seconds = 4;
  EXPECT_EQ(track_record(track),
            "track:\n"
            "  date: 2026-05-01T12:35:00Z\n"
            "  number: 2\n"
            "  file: TRACK002.wav\n"
            "  sectors: 4500\n"
            "  read: two passes\n"
            "  CRC32: 1A2B3C4D\n"
            "  test CRC32: 0BADF00D\n"
            "  AccurateRip v1: 0000BEEF\n"
            "  AccurateRip v2: CAFE0001\n"
            "  verdict: AccurateRip: confidence 5\n"
            "  re-read sectors: 3\n"
            "  replaced sectors: 1\n"
            "  suspect sectors: 0\n"
            "  time: 4.00 s\n"
            "  speed: 15.0x\n"
            "  outcome: verified\n");
  // How the copy was read, from what it holds.
  const struct {
    // An empty reader stands for an image. Neither case has a test CRC, so its line must be gone
    // from both records.
    std::string reader;
    std::optional<std::uint32_t> test_crc32;
    const char* read;
  } methods[] = {{"", std::nullopt, "  read: image\n"},
                 {copy.reader, std::nullopt, "  read: one pass confirmed\n"}};
  for (const auto& method : methods) {
    LogTrack other = track;
    other.copy->reader = method.reader;
    other.copy->test_crc32 = method.test_crc32;
    const std::string text = track_record(other);
    EXPECT_NE(text.find(method.read), std::string::npos) << text;
    EXPECT_EQ(text.find("test CRC32"), std::string::npos) << text;
  }

  // With no copy set, the record has no read method, sums, verdict or speed, but it still has the
  // time and the suspect sectors counted.
  LogTrack failed;
  failed.date = track.date;
  failed.number = 2;
  failed.file = "TRACK002.wav";
  failed.sectors = 4500;
  failed.elapsed_seconds = 1.5;
  failed.failure = "copy not verified: 3 suspect sectors in track 2";
  failed.suspect_sectors = 3;
  EXPECT_EQ(track_record(failed),
            "track:\n"
            "  date: 2026-05-01T12:35:00Z\n"
            "  number: 2\n"
            "  file: TRACK002.wav\n"
            "  sectors: 4500\n"
            "  suspect sectors: 3\n"
            "  time: 1.50 s\n"
            "  outcome: failed: copy not verified: 3 suspect sectors in track 2\n");
}

TEST(RipLog, DatesAreUtcToTheSecond) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  EXPECT_EQ(log_date(system_clock::time_point{}), "1970-01-01T00:00:00Z");
  // The 999 milliseconds are cut off and not rounded up to the next second.
  EXPECT_EQ(
      log_date(system_clock::time_point{seconds(1777638896)} + std::chrono::milliseconds(999)),
      "2026-05-01T12:34:56Z");
}

// A log of a disc record and two track records, sealed one after another.
std::string three_records() {
  std::string log = sealed_record("", disc_record(enhanced_cd_in_a_drive()));
  LogTrack track;
  track.number = 1;
  track.file = "TRACK001.wav";
  track.failure = "stopped";
  // The log so far is passed whole, so each record must be appended before the next one is sealed.
  log += sealed_record(log, track_record(track));
  track.number = 2;
  log += sealed_record(log, track_record(track));
  return log;
}

TEST(RipLog, TheCheckFindsEveryChangeButTheLossOfWholeRecordsAtTheEnd) {
  const std::string log = three_records();
  EXPECT_EQ(check_log(log).records, 3);
  EXPECT_EQ(check_log(log).problem, "");
  const std::size_t second_track = log.find("  number: 2");
  // Only the first match is replaced. The text must occur in the log, as replace throws when find
  // gives npos.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string edited = log;
    edited.replace(edited.find(from), from.size(), to);
    return edited;
  };
  // The end of the disc record's seal line, where the first track record begins.
  const std::size_t first_seal_end = log.find('\n', log.find("  sha256: ")) + 1;
  const struct {
    const char* name;
    std::string log;
    std::string problem;
  } cases[] = {
      {"a digit of a sum", replaced("read offset: +6", "read offset: +7"),
       "the record sealed at line 20 was changed after it was written, or a record before it "
       "was"},
      {"the last record's number", replaced("  number: 2", "  number: 3"),
       "the record sealed at line 36 was changed after it was written, or a record before it "
       "was"},
      {"a record taken out",
       log.substr(0, first_seal_end) + log.substr(log.rfind("track:\n", second_track)),
       "the record sealed at line 28 was changed after it was written, or a record before it "
       "was"},
      {"a seal in capitals",
       [&] {
         std::string edited = log;
         // The seal key has 10 characters and the digest after it 64. The value is the same in
         // capitals, but the check compares text.
         const std::size_t seal = edited.rfind("  sha256: ") + 10;
         for (std::size_t i = seal; i < seal + 64; ++i)
           edited[i] = static_cast<char>(std::toupper(edited[i]));
         return edited;
       }(),
       "the record sealed at line 36 was changed after it was written, or a record before it "
       "was"},
      {"text after the last record", log + "  outcome: verified\n",
       "text after the last sealed record, from line 37"},
      {"no record", "", "no sealed record"},
      {"no seal", "disc:\n  tracks: 1\n", "no sealed record"},
  };
  // An empty problem would mean that the change went unnoticed.
  for (const auto& c : cases) EXPECT_EQ(check_log(c.log).problem, c.problem) << c.name;
  // A seal says nothing of what came after it: whole records cut off the end go unseen.
  EXPECT_EQ(check_log(log.substr(0, first_seal_end)).problem, "");
}

TEST(RipLog, ARecordAfterALogWithoutALineEndStartsOnALineOfItsOwn) {
  const std::string before = three_records() + "half a line";
  EXPECT_EQ(check_log(before).problem, "text after the last sealed record, from line 37");
  // sealed_record puts the missing line end at the front of what it returns, so joining the two
  // strings gives a well-formed log.
  const std::string log = before + sealed_record(before, "track:\n  number: 4\n");
  EXPECT_NE(log.find("half a line\ntrack:\n  number: 4\n  sha256: "), std::string::npos);
  // The new seal covers the log as it was, the half line and the line end included.
  EXPECT_EQ(check_log(log).records, 4);
  EXPECT_EQ(check_log(log).problem, "");
}

TEST(RipLog, ALogWrittenBeforeTheDiscRecordGavePregapsStillChecks) {
  // Records as an older cdclip sealed them, the disc record's lines shortened.
  const std::string older =
      "disc:\n"
      "  date: 2026-05-01T12:34:56Z\n"
      "  cdclip: 1.0.0\n"
      "  image: /music/disc.cue\n"
      "  read offset: 0\n"
      "  read offset source: none\n"
      "  tracks: 1\n"
      "  track 01: audio, start 0 (00:00:00), length 4500 (01:00:00)\n"
      "  lead-out: 4500 (01:00:00)\n"
      "  AccurateRip id: 001-00001194-00002329-02003c01\n"
      "  CDDB id: 02003c01\n"
      "  sha256: 642fdc1f44aee52af81fa0f9ae47f5b7069eddafe580fb78e47929a62f346d3b\n"
      "track:\n"
      "  date: 2026-05-01T12:35:00Z\n"
      "  number: 1\n"
      "  file: TRACK001.wav\n"
      "  sectors: 4500\n"
      "  outcome: failed: stopped\n"
      "  sha256: c422385852fe744c2e47c4cddc4ca8d04825e5f63b5c02c09a177300f8c7eaa5\n";
  // check_log knows no key but the seal's, so records without the pregap and MusicBrainz lines
  // hold as they are. Any change to how seals are computed would break these fixed digests.
  EXPECT_EQ(check_log(older).records, 2);
  EXPECT_EQ(check_log(older).problem, "");
  // The same disc copied now gets a disc record of its own, with its pregaps, after them.
  LogDisc disc;
  // The disc matches the older record in version, image, offset and tracks, so only the lines
  // added since can make the two differ.
  disc.date = "2026-05-02T08:00:00Z";
  disc.version = "1.0.0";
  disc.image = "/music/disc.cue";
  disc.read_offset_source = "none";
  disc.toc = {{{1, 0, true}}, 4500};
  EXPECT_FALSE(is_last_disc(older, disc_record(disc)));
  // The new seal takes in the older records and their seals, so both forms live in one chain.
  const std::string log = older + sealed_record(older, disc_record(disc));
  EXPECT_EQ(check_log(log).records, 3);
  EXPECT_EQ(check_log(log).problem, "");
}

TEST(RipLog, ANewDiscRecordIsOnlyForAnotherDiscDriveOrOffset) {
  const LogDisc disc = enhanced_cd_in_a_drive();
  const std::string log = three_records();
  LogDisc later = disc;
  later.date = "2026-05-02T08:00:00Z";
  LogDisc other_offset = disc;
  other_offset.read_offset_samples = 667;
  LogDisc other_disc = disc;
  other_disc.toc.lead_out_sector += 1;
  // Two track records follow the disc record in this log, and neither they nor the later date
  // count.
  EXPECT_TRUE(is_last_disc(log, disc_record(later)));
  // Only the read offset line differs, +667 for +6, and that is enough.
  EXPECT_FALSE(is_last_disc(log, disc_record(other_offset)));
  // Moving the lead-out by one sector changes its own line, the length of the data track and the
  // ids.
  EXPECT_FALSE(is_last_disc(log, disc_record(other_disc)));
  // An empty log has no disc record to match.
  EXPECT_FALSE(is_last_disc("", disc_record(disc)));
  // The last disc record counts, not the first.
  const std::string two_discs = log + sealed_record(log, disc_record(other_disc));
  EXPECT_TRUE(is_last_disc(two_discs, disc_record(other_disc)));
  // The first disc is still in the log but no longer last, so going back to it calls for a new
  // disc record.
  EXPECT_FALSE(is_last_disc(two_discs, disc_record(disc)));
}

}  // namespace
}  // namespace tunecut::cdclip
