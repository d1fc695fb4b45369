// The fake drive's configuration file and count file, written and read as "key value" lines.
#include "testing/fake_drive/drive_config.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace tunecut::testing {
namespace {

// Turns the fake drive's configuration and counts into text and back, and reads a track table,
// session start and data file name out of a cue sheet. The line-based readers share one splitter
// that hands each line to a callback as key, rest and whole line; most callbacks then take the
// words one by one through a small reader that throws on a word it cannot use. The formatter and
// the parser of the configuration must change together: a key written by one and unknown to the
// other makes the parser throw. The counts are read leniently instead.
constexpr std::int32_t bytes_per_sector = 2352;

// The words of a line after its key, read one by one.
class Words {
 public:
  // The stream holds its own copy of the rest, but the whole line is only a view, so the text
  // being parsed must outlive this object.
  Words(std::string_view rest, std::string_view line) : in_(std::string(rest)), line_(line) {}
  std::string word() {
    std::string w;
    if (!(in_ >> w)) bad();
    return w;
  }
  template <typename T>
  T number() {
    // The whole word must be the number: "12x" stops the conversion before the end of the word and
    // is refused, as is a value too large for T.
    const std::string w = word();
    T value{};
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    if (ec != std::errc() || end != w.data() + w.size()) bad();
    return value;
  }
  bool flag() { return number<int>() != 0; }
  // After an earlier word the stream stands at the blank before the value. Only that one blank
  // goes, so blanks inside a title are kept. With nothing left the result is empty, not an error.
  std::string rest() {  // the rest of the line, without its first blank
    std::string r;
    std::getline(in_, r);
    if (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
  }
  [[noreturn]] void bad() const {
    throw std::runtime_error("fake drive configuration: cannot read the line \"" +
                             std::string(line_) + "\"");
  }

 private:
  std::istringstream in_;
  std::string_view line_;
};

// Calls f(key, rest, line) for each line that is not blank, with trailing carriage returns and
// blanks cut off. The views point into the text and are valid only as long as it is. A last line
// without a line break is handled too.
template <typename F>
void each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);  // a cue sheet's indent
    if (line.empty()) continue;
    const auto blank = line.find(' ');
    // A line of one word is all key, with an empty rest.
    f(line.substr(0, blank),
      blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1), line);
  }
}

// A cue sheet's mm:ss:ff as sectors.
std::int32_t msf_sectors(std::string_view msf) {
  int part[3] = {0, 0, 0};
  const char* at = msf.data();
  const char* end = msf.data() + msf.size();
  for (int i = 0; i < 3; ++i) {
    const auto [next, ec] = std::from_chars(at, end, part[i]);
    // The first two numbers must be followed by a colon and the third by the end of the text, so
    // "1:2" and "1:2:3:4" both throw.
    if (ec != std::errc() || next == at || (i < 2 ? next == end || *next != ':' : next != end))
      throw std::runtime_error("cue sheet: bad time " + std::string(msf));
    at = next + 1;
  }
  // There are 75 sectors in a second: 02:15:30 gives (2 * 60 + 15) * 75 + 30 = 10155.
  return (part[0] * 60 + part[1]) * 75 + part[2];
}

}  // namespace

// Both directions use these words: format_config writes them, and read_config finds the kind by
// comparing a word with the name of each one. A new kind needs a case here and an entry in the
// list that read_config tries.
const char* sector_fault_name(SectorFaultKind kind) {
  switch (kind) {
    case SectorFaultKind::unreadable:
      return "unreadable";
    case SectorFaultKind::wrong_first_reads:
      return "wrong_first_reads";
    case SectorFaultKind::wrong_same:
      return "wrong_same";
    case SectorFaultKind::wrong_random:
      return "wrong_random";
  }
  // Reached only with a value that is none of the enumerators.
  return "?";
}

// Like the fault names, used for writing and for matching when reading, so a new value must be
// added in both places.
const char* c2_support_name(C2Support c2) {
  switch (c2) {
    case C2Support::honest:
      return "honest";
    case C2Support::absent:
      return "absent";
    case C2Support::never_set:
      return "never_set";
  }
  return "?";
}

// Writes the keys that read_config knows. Flags come out as 0 or 1, which Words::flag reads back,
// and shares are written with the stream's default of six significant digits.
std::string format_config(const DriveConfig& config) {
  std::ostringstream out;
  out << "bin " << config.bin << "\nnode " << config.node << "\ncounts " << config.counts << "\n";
  for (const auto& t : config.tracks)
    out << "track " << t.number << ' ' << (t.audio ? "audio" : "data") << ' ' << t.first_sector
        << ' ' << t.length_sectors << "\n";
  // A separate pass after all the tracks, because read_config accepts a pregap only for a track it
  // has already seen.
  for (const auto& t : config.tracks)
    if (t.pregap_sectors > 0) out << "pregap " << t.number << ' ' << t.pregap_sectors << "\n";
  // Left out when 0, which is the value a missing line leaves in place.
  if (config.last_session_sector != 0) out << "last_session " << config.last_session_sector << "\n";
  const auto& f = config.faults;
  out << "read_offset " << f.read_offset << "\njitter " << f.jitter_share << ' '
      << f.jitter_max_samples << "\ndrop " << f.drop_share << ' ' << f.drop_max_samples << "\nseed "
      << f.seed << "\n";
  for (const auto& s : f.sectors)
    out << "sector " << sector_fault_name(s.kind) << ' ' << s.first_sector << ' ' << s.count << ' '
        << s.tries << "\n";
  const auto& d = config.setup;
  out << "vendor " << d.vendor << "\nmodel " << d.model << "\nrevision " << d.revision << "\nc2 "
      << c2_support_name(d.c2) << "\naccurate_stream " << d.accurate_stream << "\ncache_sectors "
      << d.cache_sectors << "\ncache_segments " << d.cache_segments << "\nfua_ignored "
      << d.fua_ignored << "\nbuffer_kb " << d.buffer_kb << "\nfar_seek_sectors "
      << d.far_seek_sectors << "\noverread_lead_in " << d.overread_lead_in << "\noverread_lead_out "
      << d.overread_lead_out << "\nsubchannel_q " << d.subchannel_q << "\nq_crc_errors "
      << d.q_crc_error_share << "\nq_lag " << d.q_lag_sectors << "\n";
  const DiscText& text = config.text;
  // An empty number gets no line, since read_config demands a word after this key.
  if (!text.mcn.empty()) out << "mcn " << text.mcn << "\n";
  for (const auto& [track, isrc] : text.isrcs) out << "isrc " << track << ' ' << isrc << "\n";
  // Only flags that are on are written; reading can only switch one on, so an entry set to false
  // comes back as no entry.
  for (const auto& [track, on] : text.pre_emphasis)
    if (on) out << "flag " << track << " pre_emphasis\n";
  for (const auto& [track, on] : text.copy_permitted)
    if (on) out << "flag " << track << " copy_permitted\n";
  // The text goes last on its line, because it may hold blanks and is read back as the rest of the
  // line.
  for (const auto& [field, texts] : {std::pair{"title", &text.titles},
                                     {"performer", &text.performers},
                                     {"songwriter", &text.songwriters}})
    for (const auto& [track, value] : *texts)
      out << "cdtext " << field << ' ' << track << ' ' << value << "\n";
  return out.str();
}

// Starts from the defaults and lets each line replace one setting, so a missing key keeps its
// default and a repeated one takes the last value. Lines for tracks and sector faults add up
// instead. An unknown key throws.
DriveConfig read_config(std::string_view text) {
  DriveConfig c;
  each_line(text, [&](std::string_view key, std::string_view rest, std::string_view line) {
    Words w(rest, line);
    if (key == "bin")
      c.bin = w.rest();
    else if (key == "node")
      c.node = w.rest();
    else if (key == "counts")
      c.counts = w.rest();
    else if (key == "vendor")
      c.setup.vendor = w.rest();
    else if (key == "model")
      c.setup.model = w.rest();
    else if (key == "revision")
      c.setup.revision = w.rest();
    else if (key == "track") {
      DiscTrack t;
      t.number = w.number<int>();
      const std::string kind = w.word();
      if (kind != "audio" && kind != "data") w.bad();
      t.audio = kind == "audio";
      t.first_sector = w.number<std::int32_t>();
      t.length_sectors = w.number<std::int32_t>();
      c.tracks.push_back(t);
    } else if (key == "pregap") {
      const int number = w.number<int>();
      const auto sectors = w.number<std::int32_t>();
      bool known = false;
      for (auto& t : c.tracks)
        if (t.number == number) t.pregap_sectors = sectors, known = true;
      // Refuses a pregap whose track has no line above this one, and a negative length.
      if (!known || sectors < 0) w.bad();
    } else if (key == "last_session")
      c.last_session_sector = w.number<std::int32_t>();
    else if (key == "read_offset")
      c.faults.read_offset = w.number<int>();
    else if (key == "jitter") {
      c.faults.jitter_share = w.number<double>();
      c.faults.jitter_max_samples = w.number<int>();
    } else if (key == "drop") {
      c.faults.drop_share = w.number<double>();
      c.faults.drop_max_samples = w.number<int>();
    } else if (key == "seed")
      c.faults.seed = w.number<std::uint64_t>();
    else if (key == "sector") {
      SectorFault s;
      const std::string kind = w.word();
      bool known = false;
      for (auto k : {SectorFaultKind::unreadable, SectorFaultKind::wrong_first_reads,
                     SectorFaultKind::wrong_same, SectorFaultKind::wrong_random})
        if (kind == sector_fault_name(k)) s.kind = k, known = true;
      // The search leaves the default kind in place when no name fits, so without this check a
      // misspelled word would pass as unreadable.
      if (!known) w.bad();
      s.first_sector = w.number<std::int32_t>();
      s.count = w.number<std::int32_t>();
      s.tries = w.number<int>();
      c.faults.sectors.push_back(s);
    } else if (key == "c2") {
      const std::string name = w.word();
      bool known = false;
      for (auto k : {C2Support::honest, C2Support::absent, C2Support::never_set})
        if (name == c2_support_name(k)) c.setup.c2 = k, known = true;
      if (!known) w.bad();
    } else if (key == "accurate_stream")
      c.setup.accurate_stream = w.flag();
    else if (key == "cache_sectors")
      c.setup.cache_sectors = w.number<int>();
    else if (key == "cache_segments")
      c.setup.cache_segments = w.number<int>();
    else if (key == "fua_ignored")
      c.setup.fua_ignored = w.flag();
    else if (key == "buffer_kb")
      c.setup.buffer_kb = w.number<int>();
    else if (key == "far_seek_sectors")
      c.setup.far_seek_sectors = w.number<int>();
    else if (key == "overread_lead_in")
      c.setup.overread_lead_in = w.flag();
    else if (key == "overread_lead_out")
      c.setup.overread_lead_out = w.flag();
    else if (key == "subchannel_q")
      c.setup.subchannel_q = w.flag();
    else if (key == "q_crc_errors")
      c.setup.q_crc_error_share = w.number<double>();
    else if (key == "q_lag")
      c.setup.q_lag_sectors = w.number<int>();
    else if (key == "mcn")
      c.text.mcn = w.word();
    else if (key == "isrc") {
      const int track = w.number<int>();
      c.text.isrcs[track] = w.word();
    } else if (key == "flag") {
      const int track = w.number<int>();
      const std::string name = w.word();
      if (name == "pre_emphasis")
        c.text.pre_emphasis[track] = true;
      else if (name == "copy_permitted")
        c.text.copy_permitted[track] = true;
      else
        w.bad();
    } else if (key == "cdtext") {
      const std::string field = w.word();
      const int track = w.number<int>();
      // A reference, so that the assignment below reaches the configuration. In the last branch
      // bad() throws before the titles are chosen; they stand there only to give the expression
      // its type.
      auto& texts = field == "title"        ? c.text.titles
                    : field == "performer"  ? c.text.performers
                    : field == "songwriter" ? c.text.songwriters
                                            : (w.bad(), c.text.titles);
      texts[track] = w.rest();
    } else
      w.bad();
  });
  // The drive model takes the first and last track without asking whether there is one.
  if (c.tracks.empty()) throw std::runtime_error("fake drive configuration: no tracks");
  return c;
}

std::string format_counts(const DriveCounts& counts) {
  std::ostringstream out;
  out << "read_commands " << counts.read_commands << "\nsectors_read " << counts.sectors_read
      << "\ndisc_reads " << counts.disc_reads << "\nfar_seeks " << counts.far_seeks
      << "\nmedium_errors " << counts.medium_errors << "\nsubchannel_reads "
      << counts.subchannel_reads << "\ndisc_queries " << counts.disc_queries << "\n";
  return out.str();
}

// Unlike read_config, this skips unknown keys and lines without a number, so an empty text gives
// counts that are all 0.
DriveCounts read_counts(std::string_view text) {
  DriveCounts n;
  each_line(text, [&](std::string_view key, std::string_view rest, std::string_view) {
    std::int64_t v = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), v).ec != std::errc()) return;
    if (key == "read_commands")
      n.read_commands = v;
    else if (key == "sectors_read")
      n.sectors_read = v;
    else if (key == "disc_reads")
      n.disc_reads = v;
    else if (key == "far_seeks")
      n.far_seeks = v;
    else if (key == "medium_errors")
      n.medium_errors = v;
    else if (key == "subchannel_reads")
      n.subchannel_reads = v;
    else if (key == "disc_queries")
      n.disc_queries = v;
  });
  return n;
}

// Collects the tracks and their start sectors in one pass, then works out lengths and pregaps,
// which depend on the neighbouring track's start.
std::vector<DiscTrack> cue_tracks(std::string_view cue, std::uint64_t bin_bytes) {
  std::vector<DiscTrack> tracks;
  // Kept in step with the tracks: each TRACK line adds one entry to both, and an INDEX 00 line
  // fills the last one.
  std::vector<std::int32_t> index00;  // each track's INDEX 00, -1 without one
  each_line(cue, [&](std::string_view key, std::string_view rest, std::string_view line) {
    Words w(rest, line);
    if (key == "TRACK") {
      DiscTrack t;
      t.number = w.number<int>();
      t.audio = w.word() == "AUDIO";
      tracks.push_back(t);
      index00.push_back(-1);
    } else if (key == "INDEX" && !tracks.empty()) {
      const int index = w.number<int>();
      // The time is read only for the indexes 0 and 1; a line with a higher index changes nothing.
      if (index == 1) tracks.back().first_sector = msf_sectors(w.word());
      if (index == 0) index00.back() = msf_sectors(w.word());
    }
  });
  if (tracks.empty()) throw std::runtime_error("cue sheet: no tracks");
  // Whole sectors only: bytes after the last full 2352 are not counted.
  const auto end = static_cast<std::int32_t>(bin_bytes / bytes_per_sector);
  // A track runs up to the next one's INDEX 01, so it includes the next one's pregap. With track
  // 2's INDEX 00 at 14850 and INDEX 01 at 15000, a track 1 that starts at 0 has 15000 sectors and
  // track 2 a pregap of 150.
  for (std::size_t i = 0; i < tracks.size(); ++i)
    tracks[i].length_sectors =
        (i + 1 < tracks.size() ? tracks[i + 1].first_sector : end) - tracks[i].first_sector;
  // Track 1's INDEX 00 is hidden track one audio, which the drive reads as the program
  // area before track 1; a later track's is its pregap, at the end of the track before.
  for (std::size_t i = 1; i < tracks.size(); ++i)
    if (index00[i] >= 0 && index00[i] < tracks[i].first_sector)
      tracks[i].pregap_sectors = tracks[i].first_sector - index00[i];
  return tracks;
}

// Each later session overwrites the result of the one before, so the last one remains. REM SESSION
// 02 followed by INDEX 01 45:00:00 gives 45 * 60 * 75 = 202500.
std::int32_t cue_last_session(std::string_view cue) {
  std::int32_t first = 0;
  bool pending = false;  // a REM SESSION of a later session waits for its first INDEX 01
  each_line(cue, [&](std::string_view key, std::string_view rest, std::string_view line) {
    Words w(rest, line);
    if (key == "REM" && rest.starts_with("SESSION ")) {
      // Skips the word SESSION, so that the next word is the number.
      w.word();
      pending = w.number<int>() >= 2;
    } else if (key == "INDEX" && pending && w.number<int>() == 1) {
      first = msf_sectors(w.word());
      pending = false;
    }
  });
  return first;
}

// Takes what stands between the first two quotes of the whole sheet, so the FILE line must come
// before any other quoted value.
std::string cue_bin_name(std::string_view cue) {
  const auto first = cue.find('"');
  // Without a first quote the search is skipped: npos + 1 wraps to 0 and would search from the
  // start again.
  const auto last = first == std::string_view::npos ? first : cue.find('"', first + 1);
  if (last == std::string_view::npos) throw std::runtime_error("cue sheet: no FILE line");
  return std::string(cue.substr(first + 1, last - first - 1));
}

}  // namespace tunecut::testing
