// Lays the disc's tracks out as a cue sheet over the rip's WAV files.
#include "cdclip/riplog/rip_cue_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cdclip/accuraterip/accuraterip_id.h"
#include "cdclip/disc/disc_addresses.h"
#include "cdclip/riplog/disc_gaps.h"
#include "cdclip/riplog/toc_text.h"

namespace tunecut::cdclip {
namespace {

// A value in double quotes: a cue sheet has no escape, so a double quote becomes a
// single one and a control character a space.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text)
    out += c == '"' ? '\'' : (c < 0x20 || c == 0x7f) ? ' ' : char(c);
  return out + '"';
}

void add_texts(std::string& sheet, const char* indent, const std::string& title,
               const std::string& performer, const std::string& songwriter) {
  if (!title.empty()) sheet += indent + std::string("TITLE ") + quoted(title) + "\n";
  if (!performer.empty()) sheet += indent + std::string("PERFORMER ") + quoted(performer) + "\n";
  if (!songwriter.empty()) sheet += indent + std::string("SONGWRITER ") + quoted(songwriter) + "\n";
}

std::string two_digits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A catalog number of 13 digits or an ISRC of 12 letters and digits; anything else (a
// line end from a damaged TOC file) would be read back as other lines of the sheet.
bool is_code(std::string_view text, std::size_t size, bool letters) {
  if (text.size() != size) return false;
  for (const char c : text)
    if (!is_digit(c) && !(letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))))
      return false;
  return true;
}

}  // namespace

RipCueSheet rip_cue_sheet(const Disc& disc, const std::function<std::string(int)>& file_of) {
  const DiscGaps gaps = disc_gaps(disc);
  const std::vector<TrackGaps>& tracks = gaps.tracks;
  if (tracks.empty()) return {{}, "the disc has no tracks"};
  if (std::none_of(tracks.begin(), tracks.end(),
                   [](const TrackGaps& t) { return t.span.is_audio; }))
    return {{}, "the disc has no audio track"};
  const DiscMetadata metadata = disc.metadata();

  std::string sheet = "REM DISCID " + cddb_id_text(cddb_id(disc_toc(disc))) + "\n";
  for (const auto& [key, value] : metadata.remarks)
    if (key != "DATA") sheet += "REM " + key + " " + one_line(value) + "\n";
  if (is_code(metadata.catalog, 13, false)) sheet += "CATALOG " + metadata.catalog + "\n";
  add_texts(sheet, "", metadata.title, metadata.performer, metadata.songwriter);

  std::int32_t disc_at = 0;  // where the sectors that the sheet has placed so far end
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TrackSpan& track = tracks[i].span;
    const std::string number = std::to_string(track.number);
    const TrackSpan* before = i == 0 ? nullptr : &tracks[i - 1].span;
    if (!track.is_audio) {
      // A data track is a remark that players pass over; its length takes disc sectors
      // that no file holds. One after the audio with no audio after it opens a second
      // session when the sheet is read, a session's gap after the audio ends; silence
      // before another is the audio track's before it.
      const bool audio_after =
          std::any_of(tracks.begin() + static_cast<std::ptrdiff_t>(i) + 1, tracks.end(),
                      [](const TrackGaps& t) { return t.span.is_audio; });
      if (tracks[i].opens_session > 0) {
        const std::int32_t beyond = tracks[i].silent_pregap - session_pregap_sectors;
        if (beyond > 0) sheet += "    POSTGAP " + msf_text(beyond) + "\n";
        sheet += "REM SESSION 02\n";
        disc_at = track.first_sector;
      } else if (before && before->is_audio && !audio_after) {
        return {{},
                "data track " + number + " starts " + std::to_string(track.first_sector - disc_at) +
                    " sectors after the audio ends, fewer than the " +
                    std::to_string(session_gap_sectors) +
                    " before the second session that it would open"};
      }
      const std::int32_t silent = track.first_sector - disc_at;
      if (silent < 0) return {{}, "track " + number + " starts inside the track before it"};
      if (silent > 0 && (!before || !before->is_audio))
        return {{},
                "data track " + number + " starts " + std::to_string(silent) + " sectors after " +
                    (before ? "track " + std::to_string(before->number) + " ends"
                            : std::string("the start of the disc")) +
                    ", which no line of the sheet can hold"};
      if (silent > 0) sheet += "    POSTGAP " + msf_text(silent) + "\n";
      // Up to the next track's pregap, which no file holds either; the last up to the
      // lead-out.
      std::int32_t length = track.length_sectors;
      if (i + 1 == tracks.size())
        length = disc.lead_out_sector() - track.first_sector;
      else if (tracks[i + 1].span.is_audio)
        length -= tracks[i + 1].held_pregap;
      if (length <= 0) return {{}, "data track " + number + " has no sectors of its own"};
      sheet += "REM DATA TRACK " + two_digits(track.number) + " " + msf_text(length) + "\n";
      disc_at = track.first_sector + length;
      continue;
    }
    const std::int32_t held_pregap =
        before && before->is_audio ? std::min(tracks[i].held_pregap, before->length_sectors) : 0;
    // The track's lines; those up to its INDEX 00 stand in the file before when the
    // previous copy ends with its pregap.
    const std::size_t track_line = sheet.size();
    sheet += "  TRACK " + two_digits(track.number) + " AUDIO\n";
    const auto found = metadata.tracks.find(track.number);
    if (found != metadata.tracks.end()) {
      const TrackMetadata& about = found->second;
      add_texts(sheet, "    ", about.title, about.performer, about.songwriter);
      if (is_code(about.isrc, 12, true)) sheet += "    ISRC " + about.isrc + "\n";
      if (about.pre_emphasis || about.copy_permitted)
        sheet += std::string("    FLAGS") + (about.pre_emphasis ? " PRE" : "") +
                 (about.copy_permitted ? " DCP" : "") + "\n";
    }
    const std::int32_t silent = track.first_sector - disc_at;
    if (silent < 0) return {{}, "track " + number + " starts inside the track before it"};
    if (silent > 0) sheet += "    PREGAP " + msf_text(silent) + "\n";
    if (held_pregap > 0)
      sheet += "    INDEX 00 " + msf_text(before->length_sectors - held_pregap) + "\n";
    // The FILE line goes before the TRACK line unless the track's pregap lies in the file
    // before.
    const std::string file = "FILE " + quoted(file_of(track.number)) + " WAVE\n";
    if (held_pregap > 0)
      sheet += file;
    else
      sheet.insert(track_line, file);
    sheet += "    INDEX 01 00:00:00\n";
    disc_at = track.first_sector + track.length_sectors;
  }
  const std::int32_t after = disc.lead_out_sector() - disc_at;
  if (after > 0) sheet += "    POSTGAP " + msf_text(after) + "\n";
  return {sheet, {}};
}

std::function<std::string(int)> rip_file_names(const std::string& wav_name, int track) {
  const std::size_t slash = wav_name.rfind('/');
  const std::string name = slash == std::string::npos ? wav_name : wav_name.substr(slash + 1);
  // The last run of digits in the name.
  std::size_t end = name.size();
  while (end > 0 && !is_digit(name[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && is_digit(name[begin - 1])) --begin;
  const bool numbered =
      begin < end && end - begin <= 9 && std::stoi(name.substr(begin, end - begin)) == track;
  return [=](int number) {
    if (number == track) return std::string(name);  // a copy: the lambda runs again
    char digits[16];
    if (!numbered) {
      std::snprintf(digits, sizeof digits, "%03d", number);
      return "TRACK" + std::string(digits) + ".wav";
    }
    std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(end - begin), number);
    return name.substr(0, begin) + digits + name.substr(end);
  };
}

}  // namespace tunecut::cdclip
