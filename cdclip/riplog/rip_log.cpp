// Writes and checks cdclip.log's records.
#include "cdclip/riplog/rip_log.h"

#include <cstdio>
#include <vector>

#include "cdclip/output/progress.h"
#include "cdclip/riplog/metadata_text.h"
#include "cdclip/riplog/musicbrainz_id.h"
#include "cdclip/riplog/sha256.h"
#include "cdclip/riplog/toc_text.h"

namespace tunecut::cdclip {
namespace {

// The writer and both readers of seals share this text, so changing it would leave the seals of
// existing logs unrecognised.
constexpr std::string_view seal_key = "  sha256: ";

void add(std::string& record, std::string_view key, std::string_view value) {
  record += "  ";
  record += key;
  record += ": ";
  // The value is made one line, so a line end in a path or a title cannot start a line that would
  // read as another field, a record or a seal.
  record += one_line(value);
  record += '\n';
}

std::string hex32(std::uint32_t value) {
  char text[16];
  // Zeros fill up to eight digits: 0xBEEF is written 0000BEEF.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::string read_method(const CopyResult& copy) {
  if (copy.reader.empty()) return "image";
  // This asks whether a test CRC is there, not what it is, so a CRC of 0 still counts as two
  // passes.
  return copy.test_crc32 ? "two passes" : "one pass confirmed";
}

// The lines are views into the text, which must outlive them. They come without their line ends,
// and a line end at the very end adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The lines that say which disc a disc record describes: all but its date and seal.
std::vector<std::string_view> identity_lines(std::string_view record) {
  // Only these two kinds of line are dropped, so a change in any other line, the cdclip version
  // included, makes two records differ.
  std::vector<std::string_view> lines;
  for (const std::string_view line : lines_of(record))
    if (!line.starts_with("  date: ") && !line.starts_with(seal_key)) lines.push_back(line);
  return lines;
}

bool is_hex_digest(std::string_view text) {
  // Capitals are refused, as the seals are written in lower case.
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string log_date(std::chrono::system_clock::time_point when) {
  // Flooring twice keeps the time of day from 0 up, even before 1970. For 1777638896 the days are
  // 20574, and the 45296 seconds left are 12:34:56.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
  const auto days = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day date(days);
  const std::chrono::hh_mm_ss time(seconds - days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string disc_record(const LogDisc& disc) {
  // The order and wording of these lines matter beyond reading: is_last_disc compares them one by
  // one with those of an existing log, so a line added or moved makes the same disc count as a new
  // one.
  std::string record = "disc:\n";
  add(record, "date", disc.date);
  add(record, "cdclip", disc.version);
  // An image path wins when both are set, and the drive is then not written.
  if (disc.image.empty())
    add(record, "drive", disc.drive);
  else
    add(record, "image", disc.image);
  const int offset = disc.read_offset_samples.value_or(0);
  // to_string gives a minus but no plus, so 6 needs one added; 0 stays without a sign.
  add(record, "read offset", (offset > 0 ? "+" : "") + std::to_string(offset));
  add(record, "read offset source", disc.read_offset_source);
  const DiscToc& toc = disc.toc;
  add(record, "tracks", std::to_string(toc.tracks.size()));
  for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
    const TocEntry& entry = toc.tracks[i];
    // The length is not simply the distance to the next start: before a track that opens a
    // session, the gaps tell where the audio really ends.
    const std::int32_t length = toc_track_length(toc, disc.gaps, i);
    char key[16];
    std::snprintf(key, sizeof key, "track %02d", entry.number);
    add(record, key,
        std::string(entry.is_audio ? "audio" : "data") + ", start " +
            std::to_string(entry.start_sector) + " (" + msf_text(entry.start_sector) +
            "), length " + std::to_string(length) + " (" + msf_text(length) + ")");
    add(record, key + std::string(" pregap"), pregap_text(disc.gaps, entry.number));
    const TrackGaps* gaps = disc.gaps.find(entry.number);
    // The gaps may have no entry for a track, and 0 means that it opens no session.
    if (gaps && gaps->opens_session > 0)
      add(record, key + std::string(" session"), std::to_string(gaps->opens_session));
  }
  add(record, "lead-out",
      std::to_string(toc.lead_out_sector) + " (" + msf_text(toc.lead_out_sector) + ")");
  const AccurateRipId id = accuraterip_id(toc);
  add(record, "AccurateRip id", accuraterip_id_text(id));
  add(record, "CDDB id", cddb_id_text(id.cddb));
  const MusicBrainzToc musicbrainz = musicbrainz_toc(toc);
  add(record, "MusicBrainz disc id", musicbrainz_disc_id(musicbrainz));
  add(record, "MusicBrainz lookup", musicbrainz_lookup_url(musicbrainz));
  for (const auto& [key, value] : metadata_fields(disc.metadata)) add(record, key, value);
  return record;
}

std::string track_record(const LogTrack& track) {
  std::string record = "track:\n";
  add(record, "date", track.date);
  add(record, "number", std::to_string(track.number));
  add(record, "file", track.file);
  add(record, "sectors", std::to_string(track.sectors));
  // A copy brings its sums and counts; without one, only a count of suspect sectors is written,
  // and only if it was taken.
  if (track.copy) {
    const CopyResult& copy = *track.copy;
    add(record, "read", read_method(copy));
    add(record, "CRC32", hex32(copy.sums.crc32));
    if (copy.test_crc32) add(record, "test CRC32", hex32(*copy.test_crc32));
    add(record, "AccurateRip v1", hex32(copy.sums.accuraterip_v1));
    add(record, "AccurateRip v2", hex32(copy.sums.accuraterip_v2));
    if (!track.verdict.empty()) add(record, "verdict", track.verdict);
    add(record, "re-read sectors", std::to_string(copy.reread_sectors));
    add(record, "replaced sectors", std::to_string(copy.replaced_sectors));
    // A copy is present only when it was verified, so the count is 0 and track.suspect_sectors is
    // not looked at.
    add(record, "suspect sectors", "0");
  } else if (track.suspect_sectors) {
    add(record, "suspect sectors", std::to_string(*track.suspect_sectors));
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", track.elapsed_seconds);
  add(record, "time", time);
  if (track.copy) {
    char speed[32];
    // 4500 sectors are 60 seconds of audio at 75 a second, so 4 seconds of copying give 15.0x.
    std::snprintf(speed, sizeof speed, "%.1fx",
                  speed_multiple(track.sectors, track.elapsed_seconds));
    add(record, "speed", speed);
  }
  // The outcome follows from the failure text alone, so a track without a copy must be given one.
  add(record, "outcome", track.failure.empty() ? "verified" : "failed: " + track.failure);
  return record;
}

std::string sealed_record(std::string_view log_before, std::string_view record) {
  // The result is only what to append. `log_before` must be the exact bytes of the log, as the
  // hash takes in its earlier seals too and so chains each record to those before it.
  std::string out;
  if (!log_before.empty() && log_before.back() != '\n') out += '\n';
  out += record;
  Sha256 hash;
  hash.add(log_before);
  // The line end added above is hashed along with the record, but the seal line is not, since it
  // cannot contain its own hash.
  hash.add(out);
  out += seal_key;
  out += hash.hex();
  out += '\n';
  return out;
}

bool is_last_disc(std::string_view log, std::string_view disc_record) {
  // A record counts only at the start of a line, which is the start of the log or just after a
  // line end.
  std::size_t at = log.starts_with("disc:\n") ? 0 : std::string_view::npos;
  for (std::size_t found = log.find("\ndisc:\n"); found != std::string_view::npos;
       found = log.find("\ndisc:\n", found + 1))
    at = found + 1;
  if (at == std::string_view::npos) return false;
  std::string_view last = log.substr(at);
  const std::size_t seal = last.find(std::string("\n") + std::string(seal_key));
  // A last disc record without a seal was not finished, so it never matches.
  if (seal == std::string_view::npos) return false;
  // Cutting at the first seal leaves out the track records that follow the disc record; the + 1
  // keeps the line end of its last line.
  return identity_lines(last.substr(0, seal + 1)) == identity_lines(disc_record);
}

LogCheck check_log(std::string_view log) {
  LogCheck check;
  // One hash runs over the whole log. Its hex() is read at each seal while add() goes on
  // afterwards, so hex() must leave the running state as it was.
  Sha256 hash;
  std::size_t at = 0;
  std::size_t after_last_seal = 0;
  int line = 0, line_after_last_seal = 1;
  while (at < log.size()) {
    ++line;
    const std::size_t end = log.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? log.size() : end + 1;
    // The text keeps its line end, because the hash has to cover that as well.
    const std::string_view text = log.substr(at, next - at);
    if (text.starts_with(seal_key)) {
      std::string_view digest = text.substr(seal_key.size());
      // A seal that ends the log without a line end is still accepted.
      if (digest.ends_with('\n')) digest.remove_suffix(1);
      // The comparison comes before the seal line is added to the hash, because a seal covers only
      // what precedes it. On a mismatch the check stops, with `records` counting the seals that
      // held up to there.
      if (!is_hex_digest(digest) || digest != hash.hex()) {
        check.problem = "the record sealed at line " + std::to_string(line) +
                        " was changed after it was written, or a record before it was";
        check.line = line;
        return check;
      }
      ++check.records;
      after_last_seal = next;
      line_after_last_seal = line + 1;
    }
    hash.add(text);
    at = next;
  }
  // An empty log and one with unsealed text both end here.
  if (check.records == 0) {
    check.problem = "no sealed record";
    check.line = 1;
  } else if (after_last_seal < log.size()) {
    check.line = line_after_last_seal;
    check.problem = "text after the last sealed record, from line " + std::to_string(check.line);
  }
  return check;
}

}  // namespace tunecut::cdclip
