// The drive's facts of a disc as a cache entry: its text, its name, and its file.
#include "cdclip/drive/drive_facts.h"

#include <charconv>
#include <cstdio>

#include "base/sys/cache_folder.h"
#include "cdclip/drive/drive_metadata.h"

namespace tunecut::cdclip {
namespace {

// Turns a disc's facts into a line-based text entry and back, and keeps that text in a cache
// folder under a name hashed from the TOC key. Storing encodes and writes; loading reads, decodes
// and then checks the age, so a malformed, foreign or stale entry gives nullopt and not partial
// facts. Encoder and decoder share one line order: format, toc, written, pregaps, the facts, end.
// A change to the lines on one side needs its match on the other.
constexpr std::string_view format_line = "cdclip drive facts 1";
constexpr std::size_t most_entry_bytes = 1 << 20;

// Keeps a value on one line, as a raw newline would end its entry line early. A tab becomes \x09;
// bytes from 0x80 up pass unchanged, so UTF-8 text survives.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass for a control character
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      // Backslash, x, two digits and the terminating zero; the bytes that get here are at most
      // 0x7F, so two digits hold them.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes escaped. Raw control characters, a backslash with nothing after it and unknown escapes
// give nullopt, since escaped writes none of them.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      // Here i is at the x and the digits are at i + 1 and i + 2. For a text of just \x09, i is 1
      // and the size 4, so 3 < 4 lets both digits be read.
      out += '\n';
    } else if (text[i] == 'x' && i + 2 < text.size()) {
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      // from_chars stops at the first character that is no hex digit: \x1g parses as 1 but ends
      // one short, and is refused here.
      if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
      out += static_cast<char>(value);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The whole word must be a number that fits T: "12x", an empty word and an overflow give nullopt.
// from_chars would take a minus for a signed T, so signs are refused first and no result is
// negative.
template <typename T>
std::optional<T> number(std::string_view word) {
  T value{};
  if (word.empty() || word.front() == '+' || word.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The first word of `rest` (up to a blank), and `rest` after it and its blank.
std::string_view take_word(std::string_view& rest) {
  // "2 150" gives "2" and leaves "150". With no blank the word is all of `rest`, and `rest`
  // becomes empty.
  const auto blank = rest.find(' ');
  const std::string_view word = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return word;
}

}  // namespace

// Two audio tracks and a data track may give "1a0+15000 2a15000+20000 3d46450+5000 end51450". The
// key has no newline, so it fits the entry's toc line as it is.
std::string drive_toc_key(const std::vector<TrackSpan>& tracks, std::int32_t lead_out_sector) {
  std::string key;
  for (const TrackSpan& t : tracks)
    key += std::to_string(t.number) + (t.is_audio ? "a" : "d") + std::to_string(t.first_sector) +
           "+" + std::to_string(t.length_sectors) + " ";
  return key + "end" + std::to_string(lead_out_sector);
}

std::string drive_facts_file_name(const std::string& toc_key) {
  // The hash only picks the file. Two TOCs with the same hash would share one, but
  // decode_drive_facts compares the full key, so a collision costs a miss and not another disc's
  // facts.
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : toc_key) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  char name[32];
  std::snprintf(name, sizeof name, "drive-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string encode_drive_facts(const DriveFacts& facts, const std::string& toc_key,
                               std::int64_t written_unix_seconds) {
  std::string out = std::string(format_line) + "\ntoc " + toc_key + "\nwritten " +
                    std::to_string(written_unix_seconds) + "\npregaps " +
                    (facts.pregaps_known ? "known" : "unknown") + "\n";
  // The decoder refuses a pregap line after "pregaps unknown", so the map must be empty when
  // pregaps_known is false, or the entry cannot be read back.
  for (const auto& [track, sectors] : facts.pregaps)
    out += "pregap " + std::to_string(track) + " " + std::to_string(sectors) + "\n";
  const DiscMetadata& m = facts.metadata;
  // Track 0 stands for the disc itself. An empty text gets no line: it reads back as empty anyway,
  // and the decoder refuses a text line without a value.
  auto text = [&](const char* key, int track, const std::string& value) {
    if (!value.empty())
      out += std::string(key) + " " + std::to_string(track) + " " + escaped(value) + "\n";
  };
  if (!m.catalog.empty()) out += "catalog " + m.catalog + "\n";
  text("title", 0, m.title);
  text("performer", 0, m.performer);
  text("songwriter", 0, m.songwriter);
  for (const auto& [number, t] : m.tracks) {
    // Written even for a track with no facts, so that its map entry survives, and before the
    // track's other lines, because the decoder takes those only for a track it has seen.
    out += "track " + std::to_string(number) + "\n";
    if (!t.isrc.empty()) out += "isrc " + std::to_string(number) + " " + t.isrc + "\n";
    if (t.pre_emphasis) out += "flag " + std::to_string(number) + " pre_emphasis\n";
    if (t.copy_permitted) out += "flag " + std::to_string(number) + " copy_permitted\n";
    text("title", number, t.title);
    text("performer", number, t.performer);
    text("songwriter", number, t.songwriter);
  }
  return out + "end\n";
}

// The first four lines are told by their position, the later ones by their key. The first line
// that does not fit ends the decoding with nullopt.
std::optional<KeptDriveFacts> decode_drive_facts(std::string_view text,
                                                 const std::string& toc_key) {
  KeptDriveFacts kept;
  DiscMetadata& m = kept.facts.metadata;
  int line_number = 0;
  bool ended = false;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    // A line without its newline is a cut entry, and anything after the end line is refused too.
    if (newline == std::string_view::npos || ended) return std::nullopt;
    std::string_view rest = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    ++line_number;
    if (line_number == 1) {
      if (rest != format_line) return std::nullopt;
      continue;
    }
    const std::string_view key = take_word(rest);
    if (line_number == 2) {
      // take_word removed just "toc" and its blank, so `rest` still holds the whole key with the
      // blanks inside it.
      if (key != "toc" || rest != toc_key) return std::nullopt;
    } else if (line_number == 3) {
      const auto written = number<std::int64_t>(rest);
      if (key != "written" || !written) return std::nullopt;
      kept.written_unix_seconds = *written;
    } else if (line_number == 4) {
      if (key != "pregaps" || (rest != "known" && rest != "unknown")) return std::nullopt;
      kept.facts.pregaps_known = rest == "known";
    } else if (key == "end" && rest.empty()) {
      ended = true;
    } else if (key == "catalog") {
      if (valid_catalog(rest).empty()) return std::nullopt;
      m.catalog = std::string(rest);
    } else {
      // This takes the track number off `rest`, which leaves the value alone for the branches
      // below.
      const auto track = number<int>(take_word(rest));
      // Track 0 passes here for the disc's texts. The pregap and track branches refuse it
      // themselves, and an isrc or flag line fails for it because no track line can have put 0 in
      // the map.
      if (!track || *track > 99) return std::nullopt;
      if (key == "pregap") {
        const auto sectors = number<std::int32_t>(rest);
        if (*track < 1 || !sectors || *sectors < 1 || !kept.facts.pregaps_known)
          return std::nullopt;
        kept.facts.pregaps[*track] = *sectors;
      } else if (key == "track") {
        if (!rest.empty() || *track < 1) return std::nullopt;
        // The subscript alone creates the entry; a repeated track line leaves an existing one as
        // it is.
        m.tracks[*track];
      } else if (key == "title" || key == "performer" || key == "songwriter") {
        const auto value = unescaped(rest);
        if (!value || value->empty()) return std::nullopt;
        if (*track != 0 && !m.tracks.contains(*track)) return std::nullopt;
        if (*track == 0)
          (key == "title" ? m.title : key == "performer" ? m.performer : m.songwriter) = *value;
        else {
          TrackMetadata& t = m.tracks[*track];
          (key == "title" ? t.title : key == "performer" ? t.performer : t.songwriter) = *value;
        }
      } else {
        const auto it = m.tracks.find(*track);
        if (it == m.tracks.end()) return std::nullopt;
        if (key == "isrc" && !valid_isrc(rest).empty())
          it->second.isrc = std::string(rest);
        else if (key == "flag" && rest == "pre_emphasis")
          it->second.pre_emphasis = true;
        else if (key == "flag" && rest == "copy_permitted")
          it->second.copy_permitted = true;
        else
          return std::nullopt;
      }
    }
  }
  // Catches an entry cut exactly between two lines, where each line present is well formed.
  if (!ended) return std::nullopt;
  return kept;
}

std::optional<DriveFacts> load_drive_facts(const std::string& folder, const std::string& toc_key,
                                           std::int64_t now_unix_seconds) {
  const sys::CacheFolder cache(folder);
  if (!cache.is_open()) return std::nullopt;
  const auto bytes = cache.read(drive_facts_file_name(toc_key), most_entry_bytes);
  if (!bytes) return std::nullopt;
  auto kept = decode_drive_facts(*bytes, toc_key);
  if (!kept) return std::nullopt;
  // Ages 0 to 86399 seconds count. A negative age means the clock was set back since the entry was
  // written, so its real age is unknown.
  const std::int64_t age = now_unix_seconds - kept->written_unix_seconds;
  if (age < 0 || age >= drive_facts_lifetime_seconds) return std::nullopt;
  return std::move(kept->facts);
}

bool store_drive_facts(const std::string& folder, const std::string& toc_key,
                       const DriveFacts& facts, std::int64_t now_unix_seconds) {
  const sys::CacheFolder cache(folder);
  // The current time goes into the entry itself, and load_drive_facts measures the age from that,
  // not from the file's own times.
  return cache.is_open() && cache.write(drive_facts_file_name(toc_key),
                                        encode_drive_facts(facts, toc_key, now_unix_seconds));
}

}  // namespace tunecut::cdclip
