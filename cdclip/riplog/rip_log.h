// cdclip.log's records, as text: a disc record (the source, the read offset, the TOC with
// each track's pregap and the session it opens, the disc's ids and its metadata: MCN,
// CD-TEXT, ISRCs, flags) and a track record (the copy's sums,
// re-reads, verdict and outcome), each a line 'disc:' or 'track:' and then lines '  key: value',
// sealed by a last line '  sha256: HEX' with the SHA-256 of the whole log before that line; and the
// check of those seals.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/disc_metadata.h"
#include "cdclip/output/copy_result.h"
#include "cdclip/riplog/disc_gaps.h"

namespace tunecut::cdclip {

struct LogDisc {
  std::string date;                        // log_date()
  std::string version;                     // cdclip's
  std::string drive;                       // 'VENDOR MODEL REVISION'; empty for an image
  std::string image;                       // the image's path; empty for a drive
  std::optional<int> read_offset_samples;  // as applied to the copy; none for an image
  // Where the read offset came from: 'set' (CDCLIP_READ_OFFSET) or 'none'.
  std::string read_offset_source;
  DiscToc toc;
  DiscGaps gaps;          // the tracks' pregaps and sessions
  DiscMetadata metadata;  // what the disc or the image's sheet says of itself: MCN, CD-TEXT,
                          // ISRCs, flags, remarks
};

struct LogTrack {
  std::string date;
  int number = 0;
  std::string file;
  std::int64_t sectors = 0;        // 0 when the track was never selected
  std::optional<CopyResult> copy;  // of a verified copy
  std::string verdict;             // the database's, as on the final line; or empty
  double elapsed_seconds = 0;
  std::string failure;  // empty for a verified copy; else the reason, as on the screen
  std::optional<std::int64_t> suspect_sectors;  // of a failed copy, when it counted them
};

// '2026-05-01T12:00:00Z'
std::string log_date(std::chrono::system_clock::time_point when);

// The records without their seal line.
std::string disc_record(const LogDisc& disc);
std::string track_record(const LogTrack& track);

// `record` with its seal line, sealed as the record that follows `log_before`. A log that
// does not end with a line end is given one first, which the seal covers.
std::string sealed_record(std::string_view log_before, std::string_view record);

// Whether `disc_record` (unsealed) describes the disc of the last disc record in `log`:
// every line but the date the same.
bool is_last_disc(std::string_view log, std::string_view disc_record);

struct LogCheck {
  int records = 0;      // sealed records that hold
  std::string problem;  // empty when every record holds and nothing follows the last
  int line = 0;         // of the problem, from 1
};
LogCheck check_log(std::string_view log);

}  // namespace tunecut::cdclip
