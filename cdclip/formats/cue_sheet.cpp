// Reads a cue sheet line by line: FILE, TRACK and INDEX make the image; the rest is checked
// only as far as the copy needs it.
#include "cdclip/formats/cue_sheet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/sys/ascii_case.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of `s`, taken off it.
std::string_view next_word(std::string_view& s) {
  s = trim(s);
  std::size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

// A whole number of 1 to `max_digits` digits; nullopt for anything else.
std::optional<int> small_number(std::string_view text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// mm:ss:ff (minutes, seconds, sectors) as a count of sectors.
std::optional<std::int32_t> sectors_of_time(std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto minutes = small_number(text.substr(0, first), 3);
  const auto seconds = small_number(text.substr(first + 1, second - first - 1), 2);
  const auto sectors = small_number(text.substr(second + 1), 2);
  if (!minutes || !seconds || !sectors || *seconds >= 60 || *sectors >= 75) return std::nullopt;
  return (*minutes * 60 + *seconds) * 75 + *sectors;
}

struct TrackMode {
  std::string_view name;
  int sector_bytes;
};
// The track modes of a cue sheet and the size of their sectors in the data file. EAC
// writes MODEx/2xxx for a data track it did not copy: a data track of no known size.
constexpr std::array<TrackMode, 11> track_modes = {{
    {"AUDIO", 2352},
    {"MODE1/2048", 2048},
    {"MODE1/2352", 2352},
    {"MODE2/2048", 2048},
    {"MODE2/2324", 2324},
    {"MODE2/2336", 2336},
    {"MODE2/2352", 2352},
    {"CDI/2336", 2336},
    {"CDI/2352", 2352},
    {"MODE2/2332", 2332},
    {"MODEX/2XXX", 0},
}};

class SheetReader {
 public:
  explicit SheetReader(const std::string& name) : name_(name) {}

  CueSheet read(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
      ++line_;
      const std::size_t end = text.find_first_of("\r\n");
      const std::string_view line = text.substr(0, end);
      if (end == std::string_view::npos) {
        text = {};
      } else {
        text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
      }
      read_line(line);
    }
    at_end_ = true;
    finish_track();
    if (sheet_.tracks.empty()) fail("the cue sheet " + name_ + " holds no tracks");
    // Data tracks in no file alone: nothing to read.
    if (sheet_.files.empty()) fail("the cue sheet " + name_ + " names no data file");
    return std::move(sheet_);
  }

 private:
  [[noreturn]] void refuse(const std::string& why) const {
    fail("the cue sheet " + name_ + ", line " + std::to_string(line_) + ": " + why);
  }

  void read_line(std::string_view line) {
    // A NUL would cut a file name short in every call that opens it.
    if (line.find('\0') != std::string_view::npos) refuse("the line holds a NUL byte");
    std::string_view rest = line;
    const std::string keyword = sys::to_upper_ascii(next_word(rest));
    rest = trim(rest);
    if (keyword == "REM")
      read_remark(rest);
    else if (keyword == "FILE")
      read_file(rest);
    else if (keyword == "TRACK")
      read_track(rest);
    else if (keyword == "INDEX")
      read_index(rest);
    else if (keyword == "PREGAP" || keyword == "POSTGAP")
      read_gap(keyword, rest);
    else if (keyword == "TITLE" || keyword == "PERFORMER" || keyword == "SONGWRITER")
      read_text(keyword, rest);
    else if (keyword == "CATALOG")
      read_catalog(rest);
    else if (keyword == "ISRC")
      read_isrc(rest);
    else if (keyword == "FLAGS")
      read_flags(rest);
  }

  // A text line's value: the words after the keyword, or what its quotes hold.
  static std::string text_value(std::string_view rest) {
    if (rest.starts_with('"')) {
      const std::size_t close = rest.find('"', 1);
      return std::string(
          rest.substr(1, close == std::string_view::npos ? rest.size() - 1 : close - 1));
    }
    return std::string(rest);
  }

  void read_text(const std::string& keyword, std::string_view rest) {
    std::string value = text_value(rest);
    TrackMetadata* track =
        in_track_ ? &sheet_.metadata.tracks[sheet_.tracks.back().number] : nullptr;
    std::string& field = keyword == "TITLE" ? (track ? track->title : sheet_.metadata.title)
                         : keyword == "PERFORMER"
                             ? (track ? track->performer : sheet_.metadata.performer)
                             : (track ? track->songwriter : sheet_.metadata.songwriter);
    field = std::move(value);
  }

  void read_catalog(std::string_view rest) {
    const std::string_view catalog = next_word(rest);
    if (catalog.size() == 13 &&
        std::all_of(catalog.begin(), catalog.end(), [](char c) { return is_digit(c); }))
      sheet_.metadata.catalog = catalog;
  }

  void read_isrc(std::string_view rest) {
    const std::string_view isrc = next_word(rest);
    if (!in_track_ || isrc.size() != 12 || !std::all_of(isrc.begin(), isrc.end(), [](char c) {
          return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }))
      return;
    sheet_.metadata.tracks[sheet_.tracks.back().number].isrc = sys::to_upper_ascii(isrc);
  }

  void read_flags(std::string_view rest) {
    if (!in_track_) return;
    TrackMetadata& track = sheet_.metadata.tracks[sheet_.tracks.back().number];
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
      const std::string flag = sys::to_upper_ascii(word);
      if (flag == "PRE") track.pre_emphasis = true;
      if (flag == "DCP") track.copy_permitted = true;
    }
  }

  void read_file(std::string_view rest) {
    CueFile file;
    file.line = line_;
    if (rest.starts_with('"')) {
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) refuse("the file name has no closing quote");
      file.name = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      file.type = sys::to_upper_ascii(trim(rest));
    } else {
      // Unquoted: the name ends at the last blank, before the file type.
      std::size_t last_blank = rest.size();
      while (last_blank > 0 && !is_blank(rest[last_blank - 1])) --last_blank;
      if (last_blank == 0) {
        file.name = rest;  // a name without a type
      } else {
        file.name = trim(rest.substr(0, last_blank));
        file.type = sys::to_upper_ascii(rest.substr(last_blank));
      }
    }
    if (file.name.empty()) refuse("FILE names no file");
    if (file.type == "WAV") file.type = "WAVE";
    if (file.type.empty() || file.type.find_first_of(" \t") != std::string::npos)
      refuse("FILE \"" + file.name + "\" gives no file type (BINARY, MOTOROLA, WAVE...)");
    sheet_.files.push_back(std::move(file));
  }

  // The number of a track that begins at this line, after the track before it.
  int new_track_number(std::string_view number_text) {
    finish_track();
    const auto number = small_number(number_text, 2);
    if (!number || *number < 1)
      refuse("the track number '" + std::string(number_text) + "' is not one from 1 to 99");
    if (!sheet_.tracks.empty() && *number <= sheet_.tracks.back().number)
      refuse("track " + std::to_string(*number) + " follows track " +
             std::to_string(sheet_.tracks.back().number));
    return *number;
  }

  void read_track(std::string_view rest) {
    if (sheet_.files.empty()) refuse("TRACK before any FILE");
    const int number = new_track_number(next_word(rest));
    CueTrack track;
    track.number = number;
    track.line = line_;
    track.mode = sys::to_upper_ascii(next_word(rest));
    if (track.mode == "CDG")
      refuse("track " + std::to_string(number) +
             " is CDG (audio with subchannel data), which cdclip does not read");
    bool known = false;
    for (const TrackMode& mode : track_modes) {
      if (track.mode != mode.name) continue;
      track.sector_bytes = mode.sector_bytes;
      known = true;
    }
    if (!known)
      refuse("track " + std::to_string(number) + " has the unknown mode '" + track.mode + "'");
    track.is_audio = track.mode == "AUDIO";
    track.opens_session = session_pending_;
    session_pending_ = false;
    sheet_.tracks.push_back(std::move(track));
    in_track_ = true;
    last_index_ = -1;
  }

  void read_index(std::string_view rest) {
    if (!in_track_) refuse("INDEX before any TRACK");
    const std::string_view number_text = next_word(rest);
    const std::string_view time_text = next_word(rest);
    const auto number = small_number(number_text, 2);
    if (!number)
      refuse("the index number '" + std::string(number_text) + "' is not one from 0 to 99");
    const auto sector = sectors_of_time(time_text);
    if (!sector) refuse("'" + std::string(time_text) + "' is no time mm:ss:ff");
    CueTrack& track = sheet_.tracks.back();
    if (*number <= last_index_)
      refuse("INDEX " + std::string(number_text) + " follows INDEX " +
             (last_index_ < 10 ? "0" : "") + std::to_string(last_index_));
    if (*number > 1 && last_index_ < 1)
      refuse("INDEX " + std::string(number_text) + " before INDEX 01");
    const CuePosition at{static_cast<int>(sheet_.files.size()) - 1, *sector};
    if (last_position_ && at < *last_position_)
      refuse("INDEX " + std::string(number_text) + " " + std::string(time_text) +
             " lies before the index above it");
    last_position_ = at;
    last_index_ = *number;
    if (*number == 0) track.pregap = at;
    if (*number == 1) track.start = at;
  }

  void read_gap(const std::string& keyword, std::string_view rest) {
    if (!in_track_) refuse(keyword + " before any TRACK");
    const std::string_view time_text = next_word(rest);
    const auto sectors = sectors_of_time(time_text);
    if (!sectors) refuse("'" + std::string(time_text) + "' is no time mm:ss:ff");
    CueTrack& track = sheet_.tracks.back();
    (keyword == "PREGAP" ? track.silent_pregap : track.silent_postgap) = *sectors;
  }

  // REM DATA TRACK 03 10:00:00: a data track of that length that no data file holds.
  void read_data_track(std::string_view rest) {
    const int number = new_track_number(next_word(rest));
    const std::string_view time_text = next_word(rest);
    const auto sectors = sectors_of_time(time_text);
    if (!sectors || !trim(rest).empty())
      refuse("REM DATA TRACK gives no length mm:ss:ff of data track " + std::to_string(number));
    if (*sectors == 0) refuse("data track " + std::to_string(number) + " has no sectors");
    CueTrack track;
    track.number = number;
    track.line = line_;
    track.mode = "DATA";
    track.is_audio = false;
    track.absent_sectors = *sectors;
    track.start = last_position_.value_or(
        CuePosition{std::max(0, static_cast<int>(sheet_.files.size()) - 1), 0});
    track.opens_session = session_pending_;
    session_pending_ = false;
    sheet_.tracks.push_back(std::move(track));
    // What follows belongs to no track until the next TRACK line: an INDEX is refused.
    in_track_ = false;
    last_index_ = -1;
  }

  // REM SESSION 02: the next track opens the disc's second session (or a later one).
  // REM DATA TRACK: a data track in no file. Other remarks before the first track with a
  // value are the disc's: REM GENRE Rock.
  void read_remark(std::string_view rest) {
    const std::string key = sys::to_upper_ascii(next_word(rest));
    if (key == "SESSION") {
      const auto session = small_number(next_word(rest), 2);
      if (session && *session >= 2) session_pending_ = true;
      return;
    }
    if (key == "DATA") {
      std::string_view words = rest;
      if (sys::to_upper_ascii(next_word(words)) == "TRACK") read_data_track(words);
      return;
    }
    if (key.empty() || key == "DISCID" || !sheet_.tracks.empty()) return;
    std::string value = text_value(trim(rest));
    if (!value.empty()) sheet_.metadata.remarks.emplace_back(key, std::move(value));
  }

  void finish_track() {
    if (in_track_ && last_index_ < 1) {
      // Only a data track at the end may lack INDEX 01: one the image left out, which
      // then begins where its INDEX 00 lies.
      CueTrack& track = sheet_.tracks.back();
      if (track.is_audio || !track.pregap || !at_end_)
        fail("the cue sheet " + name_ + ": track " + std::to_string(track.number) +
             " has no INDEX 01");
      track.left_out = true;
      track.start = *track.pregap;
      track.pregap.reset();
    }
    in_track_ = false;
  }

  const std::string& name_;
  CueSheet sheet_;
  int line_ = 0;
  bool in_track_ = false;
  bool at_end_ = false;
  bool session_pending_ = false;
  int last_index_ = -1;
  std::optional<CuePosition> last_position_;
};

}  // namespace

CueSheet read_cue_sheet(std::string_view text, const std::string& name) {
  return SheetReader(name).read(text);
}

bool has_cue_ending(std::string_view path) {
  return path.size() > 4 && sys::ends_with_ignoring_case(path, ".cue");
}

}  // namespace tunecut::cdclip
