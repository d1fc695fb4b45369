// The secure copy against a scripted drive: which faults give an exact copy and which a
// failure that names the suspect sectors, how often the drive is read, the read offset at
// the disc's edges, a stream that slips, the time limit and the kept unverified copy.
#include "cdclip/copy/secure_copy.h"

#include <gtest/gtest.h>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/crc32.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/fake_disc_reader.h"
#include "testing/cdclip/fake_track_file.h"

namespace tunecut::cdclip {
namespace {

using Fault = FakeDiscReader::Fault;

// Three tracks: 0-299, 300-899, 900-1199.
constexpr std::int32_t disc_sectors = 1200;
const TrackSpan tracks[] = {{1, 0, 300, true}, {2, 300, 600, true}, {3, 900, 300, true}};

class NoProgress final : public Progress {
 public:
  void update(std::int64_t) override {}
  void finish(const TrackDone&) override {}
};

// The drive: its stream (the scripted reader under test) and, in place of paranoia, a
// reader of the same disc that corrects slips but no other fault.
class ScriptedDrive final : public DriveReaders {
 public:
  ScriptedDrive() : stream(disc_sectors), corrected(disc_sectors) {}
  std::string identity() const override { return "TUNECUT SCRIPTED 1.0"; }
  SectorReader* stream_reader() override { return offers_stream ? &stream : nullptr; }
  SectorReader* plain_reader() override { return &stream; }
  SectorReader& corrected_reader() override { return corrected; }
  void set_deadline(std::chrono::steady_clock::time_point) override {}
  void same_disc_for_both() {
    corrected.faults = stream.faults;
    corrected.read_offset_samples = stream.read_offset_samples;
    corrected.overread_allowed = stream.overread_allowed;
  }
  FakeDiscReader stream, corrected;
  bool offers_stream = true;
};

struct Outcome {
  std::string failure;  // empty: the copy was finished
  CopyResult copy;
  FakeTrackFile file;
};

Outcome copy_track(ScriptedDrive& drive, int number, const SecureOptions& options = {}) {
  Outcome out;
  const TrackSpan& track = tracks[number - 1];
  const TrackPlace place{std::int64_t{track.length_sectors} * 588, number == 1, number == 3};
  NoProgress progress;
  try {
    out.copy = copy_securely(
        drive, track, place, out.file, progress, [] { return 0; }, options);
  } catch (const CdclipFailure& f) {
    out.failure = f.reason;
  }
  return out;
}

std::vector<std::uint8_t> audio_of(const FakeTrackFile& file) {
  return {file.bytes.begin() + std::min<std::size_t>(wav_header_bytes, file.bytes.size()),
          file.bytes.end()};
}

// The track's samples shifted by `silent_start` / `silent_end` samples of silence at its
// ends, as a read offset at the disc's edges leaves them.
std::vector<std::uint8_t> expected_audio(const ScriptedDrive& drive, int number) {
  const TrackSpan& t = tracks[number - 1];
  return drive.stream.disc_audio(t.first_sector, t.length_sectors);
}

TEST(SecureCopy, FaultsGiveAnExactCopyOrAFailureThatNamesTheSuspectSectors) {
  struct Case {
    const char* name;
    std::map<std::int32_t, FakeDiscReader::SectorFault> faults;
    bool c2;
    std::string failure;  // empty: an exact copy
  };
  auto run_of = [](std::int32_t first, int count, FakeDiscReader::SectorFault f) {
    std::map<std::int32_t, FakeDiscReader::SectorFault> m;
    for (int i = 0; i < count; ++i) m[first + i] = f;
    return m;
  };
  const Case cases[] = {
      {"clean", {}, true, ""},
      {"unreadable for 3 tries", run_of(500, 2, {Fault::unreadable, 3}), false, ""},
      {"never readable", run_of(500, 1, {Fault::unreadable, 0}), true,
       "copy not verified: 1 suspect sector in track 2, the first at sector 500 (0:02.66 into "
       "the track) (medium error)"},
      // The first pass's wrong audio is in the file until the re-reads replace it.
      {"wrong on the first read, no C2", run_of(600, 10, {Fault::wrong_first_reads, 1}), false, ""},
      {"wrong on the first 2 reads, C2", run_of(600, 10, {Fault::wrong_first_reads, 2}), true, ""},
      {"wrong the same way every read, C2", run_of(600, 10, {Fault::wrong_same, 0}), true,
       "copy not verified: 10 suspect sectors in track 2, the first at sector 600 (0:04.00 into "
       "the track)"},
      {"wrong differently every read, no C2", run_of(700, 10, {Fault::wrong_random, 0}), false,
       "copy not verified: 10 suspect sectors in track 2, the first at sector 700 (0:05.33 into "
       "the track)"},
  };
  for (const Case& c : cases) {
    ScriptedDrive drive;
    drive.stream.faults = c.faults;
    drive.stream.c2 = c.c2;
    drive.same_disc_for_both();
    const Outcome out = copy_track(drive, 2);
    EXPECT_EQ(out.failure, c.failure) << c.name;
    if (c.failure.empty()) {
      EXPECT_TRUE(out.file.finished) << c.name;
      EXPECT_TRUE(audio_of(out.file) == expected_audio(drive, 2)) << c.name;
      EXPECT_EQ(out.copy.sums.crc32, crc32_update_portable(0, expected_audio(drive, 2))) << c.name;
      EXPECT_EQ(out.copy.reader, "drive TUNECUT SCRIPTED 1.0, read offset none") << c.name;
    } else {
      EXPECT_FALSE(out.file.finished) << c.name;
    }
    // Two passes, the stream probe, a failed read's sectors again one by one, the
    // re-reads: bounded.
    EXPECT_LT(drive.stream.asked + drive.corrected.asked, 3.5 * 600) << c.name;
  }
}

TEST(SecureCopy, AWrongSectorWithoutC2ThatReadsTheSameEveryTimeCannotBeSeen) {
  // No reading tells this sector from a good one: the copy takes the wrong audio.
  ScriptedDrive drive;
  drive.stream.faults[600] = {Fault::wrong_same, 0};
  drive.same_disc_for_both();
  const Outcome out = copy_track(drive, 2);
  EXPECT_EQ(out.failure, "");
  EXPECT_FALSE(audio_of(out.file) == expected_audio(drive, 2));
}

TEST(SecureCopy, ReadsACleanTrackTwiceAndDefeatsTheCacheBetweenThePasses) {
  ScriptedDrive drive;
  drive.stream.caches = true;
  drive.stream.faults[400] = {Fault::wrong_first_reads, 1};
  const Outcome out = copy_track(drive, 2);
  ASSERT_EQ(out.failure, "");
  EXPECT_TRUE(audio_of(out.file) == expected_audio(drive, 2));
  // The passes, the probe's 3 x 48 sectors, a far read before the second pass and each re-read.
  EXPECT_EQ(drive.corrected.asked, 0);
  EXPECT_LE(drive.stream.asked, 2 * 600 + 144 + 4);
  EXPECT_GE(drive.stream.cache_defeats, 2);
  // Without the far read the second pass would get the first one's wrong audio back from
  // the cache, and the two would agree.
  EXPECT_EQ(out.copy.test_crc32, out.copy.sums.crc32);
}

TEST(SecureCopy, TheReadOffsetShiftsTheStreamAndLeavesSilenceOnlyOutsideTheDisc) {
  struct Case {
    int track;
    int offset;
    bool overread;
    bool drive_allows;
    std::int64_t silent_samples;  // at the start (negative offset) or the end
  };
  const Case cases[] = {
      {2, 667, false, false, 0}, {2, -1164, false, false, 0}, {3, 667, false, false, 667},
      {3, 667, true, true, 0},   {3, 667, true, false, 667},  {1, -1164, false, false, 1164},
      {1, -1164, true, true, 0},
  };
  for (const Case& c : cases) {
    ScriptedDrive drive;
    drive.stream.read_offset_samples = c.offset;
    drive.stream.overread_allowed = c.drive_allows;
    drive.same_disc_for_both();
    SecureOptions options;
    options.read_offset_samples = c.offset;
    options.overread = c.overread;
    const Outcome out = copy_track(drive, c.track, options);
    const std::string row = "track " + std::to_string(c.track) + " offset " +
                            std::to_string(c.offset) + (c.overread ? " overread" : "") +
                            (c.drive_allows ? " allowed" : "");
    ASSERT_EQ(out.failure, "") << row;
    std::vector<std::uint8_t> want = expected_audio(drive, c.track);
    // What lies beyond the disc for this offset is the disc's audio that the drive cannot
    // hand out, as silence.
    const auto silent_bytes = static_cast<std::size_t>(c.silent_samples * frame_bytes);
    if (c.offset > 0)
      std::fill(want.end() - static_cast<std::ptrdiff_t>(silent_bytes), want.end(), 0);
    else
      std::fill(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(silent_bytes), 0);
    // The scripted disc holds silence past its ends too, so an overread gives the
    // track's own samples only where the drive reads them: here all of them.
    EXPECT_TRUE(audio_of(out.file) == want) << row;
    const std::string sign = c.offset > 0 ? "+" : "";
    EXPECT_EQ(out.copy.reader,
              "drive TUNECUT SCRIPTED 1.0, read offset " + sign + std::to_string(c.offset) + " set")
        << row;
    EXPECT_EQ(out.copy.notes.size(), c.silent_samples > 0 ? 1u : 0u) << row;
    if (c.silent_samples > 0) {
      EXPECT_TRUE(out.copy.notes[0].starts_with(std::to_string(c.silent_samples) + " samples"))
          << row;
    }
  }
}

TEST(SecureCopy, AStreamThatSlipsIsReadWithOverlapChecksInstead) {
  struct Case {
    const char* name;
    std::map<int, int> slips;  // read command -> samples late
    std::int64_t stream_asked;
    std::vector<std::string> notes;
  };
  const std::string note = "the drive's stream slipped; read again with overlap checks";
  const Case cases[] = {
      // The probe's read of its second span, seen in its second round: the stream is not
      // used for the passes; seven reads of 4, then the third read of the track against
      // paranoia's copy and the 16 probe reads of 3 sectors that find where the copy lies.
      {"seen by the probe", {{1, 40}}, 7 * 4 + 600 + 16 * 3, {}},
      // The first pass's second read: the second pass sees a whole run of sectors differ.
      // Five probes of three reads of 4, the first pass, the second up to sector 384, the
      // third read and the 16 probe reads of 3.
      {"seen by the passes", {{16, 300}}, 5 * 3 * 4 + 600 + 384 + 600 + 16 * 3, {note}},
  };
  for (const Case& c : cases) {
    ScriptedDrive drive;
    drive.stream.slips = c.slips;
    const Outcome out = copy_track(drive, 2);
    ASSERT_EQ(out.failure, "") << c.name;
    EXPECT_TRUE(audio_of(out.file) == expected_audio(drive, 2)) << c.name;
    EXPECT_LE(drive.stream.asked, c.stream_asked) << c.name;
    EXPECT_EQ(drive.corrected.asked, 2 * 600) << c.name;
    EXPECT_EQ(out.copy.notes, c.notes) << c.name;
  }
}

TEST(SecureCopy, OnePassIsEnoughOnlyWhenItIsCleanAndTheDatabaseConfirmsIt) {
  struct Case {
    const char* name;
    bool flagged_first_read;  // one sector C2-flagged on its first read
    bool database_confirms;
    bool database_asked;
    bool one_pass;
  };
  const Case cases[] = {
      {"clean, confirmed", false, true, true, true},
      {"clean, not confirmed", false, false, true, false},
      // Asked only of the copy that the two passes verified.
      {"flagged, would be confirmed", true, true, true, false},
  };
  for (const Case& c : cases) {
    ScriptedDrive drive;
    drive.stream.c2 = true;
    if (c.flagged_first_read) drive.stream.faults[450] = {Fault::wrong_first_reads, 1};
    drive.same_disc_for_both();
    std::optional<Sums> asked;
    std::vector<std::uint8_t> seen;
    SecureOptions options;
    options.first_pass_confirmed = [&](const Sums& sums, const FrameSource& frames) {
      asked = sums;
      // The file's audio, with the stream's margins around it.
      seen.resize(sector_bytes(600 + 2 * shift_margin_sectors));
      frames(std::int64_t{-shift_margin_sectors} * 588, seen);
      return c.database_confirms ? DatabaseConfirms::at_its_place : DatabaseConfirms::no;
    };
    const Outcome out = copy_track(drive, 2, options);
    ASSERT_EQ(out.failure, "") << c.name;
    EXPECT_TRUE(out.file.finished) << c.name;
    EXPECT_TRUE(audio_of(out.file) == expected_audio(drive, 2)) << c.name;
    const std::uint32_t crc = crc32_update_portable(0, expected_audio(drive, 2));
    EXPECT_EQ(out.copy.sums.crc32, crc) << c.name;
    EXPECT_EQ(asked.has_value(), c.database_asked) << c.name;
    if (asked) {
      EXPECT_EQ(asked->crc32, crc) << c.name;
      EXPECT_TRUE(seen == drive.stream.disc_audio(300 - shift_margin_sectors,
                                                  600 + 2 * shift_margin_sectors))
          << c.name;
    }
    // One pass: no test CRC, and the drive read the probe's 5 x 3 x 4 sectors and the track
    // once; two passes: the track twice, and the 16 probe reads of 3 sectors unless the
    // database confirmed the copy.
    EXPECT_EQ(out.copy.test_crc32.has_value(), !c.one_pass) << c.name;
    // The margins are read once each.
    if (c.one_pass) {
      EXPECT_EQ(drive.stream.asked, 60 + 600 + 2 * shift_margin_sectors) << c.name;
    } else {
      EXPECT_GE(drive.stream.asked, 60 + 2 * 600 + (c.database_confirms ? 0 : 48)) << c.name;
    }
    EXPECT_EQ(out.copy.sectors_asked, drive.stream.asked) << c.name;
    EXPECT_EQ(out.copy.reader, "drive TUNECUT SCRIPTED 1.0, read offset none") << c.name;
    EXPECT_EQ(out.copy.notes, std::vector<std::string>{}) << c.name;
  }
}

TEST(SecureCopy, ADriveWhoseCacheCannotBeDefeatedVerifiesOnlyWhatTheDatabaseConfirms) {
  for (const bool confirms : {false, true}) {
    ScriptedDrive drive;
    for (FakeDiscReader* reader : {&drive.stream, &drive.corrected}) {
      reader->caches = true;
      reader->defeats = false;
    }
    SecureOptions options;
    options.first_pass_confirmed = [&](const Sums&, const FrameSource&) {
      return confirms ? DatabaseConfirms::at_its_place : DatabaseConfirms::no;
    };
    options.suspect_name = "TRACK02.suspect.wav";
    const Outcome out = copy_track(drive, 2, options);
    if (confirms) {
      EXPECT_EQ(out.failure, "");
      EXPECT_TRUE(audio_of(out.file) == expected_audio(drive, 2));
    } else {
      EXPECT_EQ(out.failure,
                "the drive's cache could not be read past on track 2; copy not verified; the "
                "unverified copy is kept as TRACK02.suspect.wav");
      EXPECT_EQ(out.file.finished_as, "TRACK02.suspect.wav");
    }
  }
}

TEST(SecureCopy, AStreamThatSlipsOnEveryTryFailsAndKeepsTheUnverifiedCopyOnRequest) {
  const std::string reason =
      "the drive's stream kept slipping on track 2 (4 tries with overlap checks); "
      "copy not verified";
  for (const std::string kept_as : {"", "TRACK002.suspect.wav"}) {
    ScriptedDrive drive;
    drive.offers_stream = false;
    // Every other read comes late: each try's second pass differs from its first at once.
    for (int command = 1; command < 400; command += 2) drive.corrected.slips[command] = 300;
    SecureOptions options;
    options.suspect_name = kept_as;
    const Outcome out = copy_track(drive, 2, options);
    EXPECT_EQ(out.failure,
              kept_as.empty() ? reason : reason + "; the unverified copy is kept as " + kept_as);
    EXPECT_EQ(out.file.finished, !kept_as.empty());  // under the suspect name only
    EXPECT_EQ(out.file.finished_as, kept_as);
    EXPECT_EQ(drive.stream.asked, 0);
    // Four tries, each a whole first pass and the start of a second.
    EXPECT_GE(drive.corrected.asked, 4 * 600);
    EXPECT_LT(drive.corrected.asked, 4 * 2 * 600);
  }
}

TEST(SecureCopy, AStopThatComesWithTheLastReadLeavesTheFileUnfinished) {
  // The stop comes as the database confirms the first pass, or with the second pass's
  // last progress.
  class StopAtEnd final : public Progress {
   public:
    explicit StopAtEnd(int& stop) : stop_(stop) {}
    void update(std::int64_t done) override {
      if (done == 600) stop_ = 15;
    }
    void finish(const TrackDone&) override {}

   private:
    int& stop_;
  };
  for (const bool confirmed : {true, false}) {
    ScriptedDrive drive;
    int stop = 0;
    SecureOptions options;
    options.first_pass_confirmed = [&](const Sums&, const FrameSource&) {
      if (confirmed) stop = 15;
      return confirmed ? DatabaseConfirms::at_its_place : DatabaseConfirms::no;
    };
    StopAtEnd progress(stop);
    FakeTrackFile file;
    const TrackSpan& track = tracks[1];
    const TrackPlace place{std::int64_t{track.length_sectors} * 588, false, false};
    int stopped_by = 0;
    try {
      copy_securely(
          drive, track, place, file, progress, [&] { return stop; }, options);
    } catch (const CopyStopped& s) {
      stopped_by = s.signal_number;
    }
    EXPECT_EQ(stopped_by, 15) << confirmed;
    EXPECT_FALSE(file.finished) << confirmed;
    EXPECT_EQ(file.finished_as, "") << confirmed;
  }
}

TEST(SecureCopy, TheTimeLimitEndsACopyOfABadSectorAndTheSuspectCopyIsKept) {
  ScriptedDrive drive;
  drive.stream.faults[700] = {Fault::wrong_random, 0};
  drive.same_disc_for_both();
  SecureOptions options;
  options.time_limit = std::chrono::seconds(0);
  EXPECT_EQ(copy_track(drive, 2, options).failure,
            "time limit of 0 s reached on track 2 in the first pass, 0 of 600 sectors read; copy "
            "not verified");

  options.time_limit.reset();
  options.suspect_name = "TRACK002.suspect.wav";
  const Outcome kept = copy_track(drive, 2, options);
  EXPECT_EQ(
      kept.failure,
      "copy not verified: 1 suspect sector in track 2, the first at sector 700 (0:05.33 into the "
      "track); the unverified copy is kept as TRACK002.suspect.wav");
  EXPECT_EQ(kept.file.finished_as, "TRACK002.suspect.wav");
  EXPECT_EQ(kept.file.bytes.size(), wav_header_bytes + sector_bytes(600));
}

}  // namespace
}  // namespace tunecut::cdclip
