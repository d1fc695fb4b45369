// Reads a TOC file: its text cut into words, strings and braces, then the header and the
// tracks statement by statement.
#include "cdclip/formats/toc_file.h"

#include <array>
#include <limits>

#include "base/sys/ascii_case.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

bool has_toc_ending(std::string_view path) {
  if (path.size() > 4 && sys::ends_with_ignoring_case(path, ".toc")) return true;
  return path.size() > 3 && (path.ends_with("toc") || path.ends_with("TOC"));
}

namespace {

struct Token {
  enum Kind { word, string, open, close, end } kind = end;
  std::string text;
  int line = 0;
};

// Words of the file as a reason shows them: in quotes, control bytes as '?', cut short.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, 40))
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return out + (text.size() > 40 ? "...\"" : "\"");
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The words, strings and braces of a TOC file, comments left out.
class Tokens {
 public:
  Tokens(std::string_view text, const std::string& name) : text_(text), name_(name) {}

  [[noreturn]] void fail_at(int line, const std::string& what) const {
    fail("the TOC file " + name_ + ", line " + std::to_string(line) + ": " + what);
  }

  const Token& peek() {
    if (!peeked_) {
      next_ = scan();
      peeked_ = true;
    }
    return next_;
  }

  Token take() {
    peek();
    peeked_ = false;
    return std::move(next_);
  }

  bool take_word(std::string_view word) {
    if (peek().kind != Token::word || peek().text != word) return false;
    take();
    return true;
  }

  int line() { return peek().line; }

 private:
  Token scan() {
    for (;;) {
      while (at_ < text_.size() && is_space(text_[at_])) {
        if (text_[at_] == '\n') ++line_;
        ++at_;
      }
      if (text_.substr(at_).starts_with("//")) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    Token token;
    token.line = line_;
    if (at_ == text_.size()) return token;
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      token.kind = c == '{' ? Token::open : Token::close;
      token.text = std::string(1, c);
      ++at_;
      return token;
    }
    if (c == '"') return scan_string(token);
    token.kind = Token::word;
    while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
           text_[at_] != '"' && !text_.substr(at_).starts_with("//"))
      token.text += text_[at_++];
    return token;
  }

  // A string in double quotes: \" and \\ stand for themselves, \ and three octal digits
  // for a byte.
  Token scan_string(Token& token) {
    token.kind = Token::string;
    ++at_;
    for (;;) {
      if (at_ == text_.size() || text_[at_] == '\n') fail_at(token.line, "a string is not closed");
      const char c = text_[at_++];
      if (c == '"') return token;
      if (c != '\\' || at_ == text_.size() || text_[at_] == '\n') {
        token.text += c;
        continue;
      }
      if (text_.size() - at_ >= 3 && text_[at_] >= '0' && text_[at_] <= '3' &&
          text_[at_ + 1] >= '0' && text_[at_ + 1] <= '7' && text_[at_ + 2] >= '0' &&
          text_[at_ + 2] <= '7') {
        token.text += static_cast<char>((text_[at_] - '0') * 64 + (text_[at_ + 1] - '0') * 8 +
                                        (text_[at_ + 2] - '0'));
        at_ += 3;
      } else {
        token.text += text_[at_++];
      }
    }
  }

  std::string_view text_;
  const std::string& name_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool peeked_ = false;
  Token next_;
};

std::optional<std::uint64_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// mm:ss:ff as a count of sectors (0 <= ss < 60, 0 <= ff < 75).
std::optional<std::uint64_t> sectors_of_time(std::string_view text) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto minutes = whole_number(text.substr(0, first));
  const auto seconds = whole_number(text.substr(first + 1, second - first - 1));
  const auto frames = whole_number(text.substr(second + 1));
  if (!minutes || !seconds || !frames || *minutes > 9999 || *seconds >= 60 || *frames >= 75)
    return std::nullopt;
  return (*minutes * 60 + *seconds) * 75 + *frames;
}

bool is_time(std::string_view text) { return sectors_of_time(text).has_value(); }
bool is_length(std::string_view text) { return is_time(text) || whole_number(text).has_value(); }

struct Mode {
  std::string_view name;
  int block_bytes;
};
// The track modes and the bytes of one of their sectors in a track's data.
constexpr std::array<Mode, 8> modes = {{{"AUDIO", 2352},
                                        {"MODE0", 2336},
                                        {"MODE1", 2048},
                                        {"MODE1_RAW", 2352},
                                        {"MODE2", 2336},
                                        {"MODE2_FORM1", 2048},
                                        {"MODE2_FORM2", 2324},
                                        {"MODE2_FORM_MIX", 2336}}};
constexpr Mode mode2_raw = {"MODE2_RAW", 2352};

std::optional<Mode> mode_named(std::string_view name) {
  if (name == mode2_raw.name) return mode2_raw;
  for (const Mode& mode : modes)
    if (mode.name == name) return mode;
  return std::nullopt;
}

constexpr int sub_channel_bytes = 96;

class Reader {
 public:
  Reader(std::string_view text, const std::string& name) : tokens_(text, name) {}

  TocFile read() {
    read_header();
    while (tokens_.peek().kind != Token::end) {
      const Token token = tokens_.take();
      if (token.kind != Token::word || token.text != "TRACK")
        tokens_.fail_at(token.line, quoted(token.text) + " where a TRACK should begin");
      read_track(token.line);
    }
    return std::move(toc_);
  }

 private:
  void read_header() {
    for (;;) {
      const Token& token = tokens_.peek();
      if (token.kind != Token::word) {
        if (token.kind == Token::end) return;
        tokens_.fail_at(token.line, quoted(token.text) + " in the TOC file's header");
      }
      if (token.text == "CD_DA" || token.text == "CD_ROM" || token.text == "CD_ROM_XA" ||
          token.text == "CD_I") {
        toc_.disc_type = tokens_.take().text;
      } else if (token.text == "CATALOG") {
        const int line = tokens_.take().line;
        toc_.catalog = string_at(line, "CATALOG");
        if (toc_.catalog.size() != 13 || !whole_number(toc_.catalog.substr(0, 6)) ||
            !whole_number(toc_.catalog.substr(6)))
          tokens_.fail_at(line, "the CATALOG number is not 13 digits");
      } else if (token.text == "CD_TEXT") {
        const int line = tokens_.take().line;
        toc_.cd_text = cd_text_block(line);
      } else {
        return;
      }
    }
  }

  std::string string_at(int line, const char* what) {
    if (tokens_.peek().kind != Token::string)
      tokens_.fail_at(line, std::string(what) + " without its string in double quotes");
    return tokens_.take().text;
  }

  // A data file's name: no control characters, which no file name of a disc image holds
  // and which would reach the terminal in a reason.
  std::string file_name_at(int line, const char* what) {
    std::string name = string_at(line, what);
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        tokens_.fail_at(line, std::string(what) + " names a file with a control character");
    return name;
  }

  // A length in samples (audio) or bytes (data), or mm:ss:ff in sectors of `block` bytes.
  std::uint64_t length_bytes(const Token& token, std::uint64_t unit, int block) {
    if (const auto sectors = sectors_of_time(token.text)) return *sectors * block;
    const auto count = whole_number(token.text);
    if (!count) tokens_.fail_at(token.line, quoted(token.text) + " is no length");
    return *count * unit;
  }

  std::uint64_t time_sectors(int line, const char* what) {
    const Token& token = tokens_.peek();
    if (token.kind != Token::word || !is_time(token.text))
      tokens_.fail_at(line, std::string(what) + " without its time (mm:ss:ff)");
    return *sectors_of_time(tokens_.take().text);
  }

  bool next_is_length() {
    return tokens_.peek().kind == Token::word && is_length(tokens_.peek().text);
  }

  void read_track(int line) {
    TocTrack track;
    track.line = line;
    const Token mode = tokens_.take();
    const auto found = mode.kind == Token::word ? mode_named(mode.text) : std::nullopt;
    if (!found) tokens_.fail_at(line, "TRACK without a track mode cdclip knows");
    track.mode = mode.text;
    track.is_audio = mode.text == "AUDIO";
    track.block_bytes = found->block_bytes;
    if (tokens_.peek().kind == Token::word &&
        (tokens_.peek().text == "RW" || tokens_.peek().text == "RW_RAW")) {
      track.sub_channel = tokens_.take().text;
      track.block_bytes += sub_channel_bytes;
    }
    for (;;) {
      const Token& next = tokens_.peek();
      if (next.kind == Token::end || (next.kind == Token::word && next.text == "TRACK")) break;
      if (next.kind != Token::word)
        tokens_.fail_at(next.line, quoted(next.text) + " where a statement should begin");
      const int at = next.line;
      const std::string word = tokens_.take().text;
      if (word == "NO") {
        if (tokens_.take_word("COPY"))
          track.copy_permitted = false;
        else if (tokens_.take_word("PRE_EMPHASIS"))
          track.pre_emphasis = false;
        else
          tokens_.fail_at(at, "NO without COPY or PRE_EMPHASIS");
      } else if (word == "COPY") {
        track.copy_permitted = true;
      } else if (word == "PRE_EMPHASIS") {
        track.pre_emphasis = true;
      } else if (word == "TWO_CHANNEL_AUDIO") {
        track.audio_channels = 2;
      } else if (word == "FOUR_CHANNEL_AUDIO") {
        track.audio_channels = 4;
      } else if (word == "ISRC") {
        track.isrc = string_at(at, "ISRC");
        if (track.isrc.size() != 12) tokens_.fail_at(at, "the ISRC is not 12 characters");
      } else if (word == "CD_TEXT") {
        track.cd_text = cd_text_block(at);
      } else if (word == "FILE" || word == "AUDIOFILE") {
        TocSource source;
        source.kind = TocSourceKind::audio_file;
        source.line = at;
        source.file = file_name_at(at, word.c_str());
        if (tokens_.take_word("SWAP")) source.swap = true;
        offset_of(source);
        if (!next_is_length()) tokens_.fail_at(at, word + " without the start of its part");
        source.start_bytes = length_bytes(tokens_.take(), 4, track.block_bytes);
        if (next_is_length()) {
          const std::uint64_t length = length_bytes(tokens_.take(), 4, track.block_bytes);
          if (length != 0) source.length_bytes = length;
        }
        track.sources.push_back(std::move(source));
      } else if (word == "DATAFILE") {
        TocSource source;
        source.kind = TocSourceKind::data_file;
        source.line = at;
        source.file = file_name_at(at, "DATAFILE");
        offset_of(source);
        if (next_is_length()) {
          const std::uint64_t length = length_bytes(tokens_.take(), 1, track.block_bytes);
          if (length != 0) source.length_bytes = length;
        }
        track.sources.push_back(std::move(source));
      } else if (word == "SILENCE" || word == "ZERO") {
        TocSource source;
        source.kind = word == "SILENCE" ? TocSourceKind::silence : TocSourceKind::zero;
        source.line = at;
        int block = track.block_bytes;
        if (word == "ZERO" && tokens_.peek().kind == Token::word) {
          // ZERO may name the mode (and sub-channel mode) of its sectors.
          if (const auto zero_mode = mode_named(tokens_.peek().text)) {
            tokens_.take();
            block = zero_mode->block_bytes;
            if (tokens_.take_word("RW") || tokens_.take_word("RW_RAW")) block += sub_channel_bytes;
          }
        }
        if (!next_is_length()) tokens_.fail_at(at, word + " without its length");
        source.length_bytes = length_bytes(tokens_.take(), word == "SILENCE" ? 4 : 1, block);
        track.sources.push_back(std::move(source));
      } else if (word == "PREGAP") {
        if (!track.sources.empty() || track.pregap_bytes || track.pregap_sources)
          tokens_.fail_at(at, "PREGAP after the track's data or its START");
        TocSource source;
        source.kind = track.is_audio ? TocSourceKind::silence : TocSourceKind::zero;
        source.line = at;
        source.length_bytes = time_sectors(at, "PREGAP") * track.block_bytes;
        track.pregap_bytes = source.length_bytes;
        track.sources.push_back(std::move(source));
      } else if (word == "START") {
        if (track.pregap_bytes || track.pregap_sources)
          tokens_.fail_at(at, "a second START or PREGAP in one track");
        if (tokens_.peek().kind == Token::word && is_time(tokens_.peek().text))
          track.pregap_bytes = time_sectors(at, "START") * track.block_bytes;
        else
          track.pregap_sources = track.sources.size();
      } else if (word == "INDEX") {
        const std::uint64_t sectors = time_sectors(at, "INDEX");
        if (sectors == 0 ||
            (!track.indexes.empty() && sectors <= static_cast<std::uint64_t>(track.indexes.back())))
          tokens_.fail_at(at, "an INDEX that does not come after the one before it");
        if (track.indexes.size() >= 98) tokens_.fail_at(at, "more than 99 indexes in a track");
        track.indexes.push_back(static_cast<std::int32_t>(sectors));
      } else if (word == "FIFO") {
        tokens_.fail_at(at, "FIFO: cdclip reads regular files only");
      } else {
        tokens_.fail_at(at, quoted(word) + " is no statement cdclip knows");
      }
    }
    if (track.sources.empty())
      tokens_.fail_at(line, "a TRACK without FILE, DATAFILE, SILENCE or ZERO");
    if (toc_.tracks.size() >= 99) tokens_.fail_at(line, "more than 99 tracks");
    toc_.tracks.push_back(std::move(track));
  }

  // The { block } after a CD_TEXT word, as written; whatever it holds is kept, not checked.
  std::string cd_text_block(int line) {
    if (tokens_.peek().kind != Token::open) tokens_.fail_at(line, "CD_TEXT without its { block }");
    std::string block = "CD_TEXT";
    int depth = 0;
    do {
      const Token token = tokens_.take();
      if (token.kind == Token::end) tokens_.fail_at(line, "the CD_TEXT block is not closed");
      if (token.kind == Token::open) ++depth;
      if (token.kind == Token::close) --depth;
      block += ' ';
      if (token.kind != Token::string) {
        block += token.text;
        continue;
      }
      // A string quoted again, its quotes and backslashes escaped, so the block reads back.
      block += '"';
      for (char c : token.text) {
        if (c == '"' || c == '\\') block += '\\';
        block += c;
      }
      block += '"';
    } while (depth > 0);
    return block;
  }

  void offset_of(TocSource& source) {
    const Token& token = tokens_.peek();
    if (token.kind != Token::word || !token.text.starts_with('#')) return;
    const auto offset = whole_number(std::string_view(token.text).substr(1));
    if (!offset) tokens_.fail_at(token.line, quoted(token.text) + " is no #offset");
    source.offset_bytes = *offset;
    tokens_.take();
  }

  Tokens tokens_;
  TocFile toc_;
};

}  // namespace

TocFile read_toc_file(std::string_view text, const std::string& name) {
  // A NUL byte ends the text for C readers: such a file is no text to follow.
  if (text.find('\0') != std::string_view::npos)
    fail("the TOC file " + name + " is not a text file");
  TocFile toc = Reader(text, name).read();
  if (toc.tracks.empty()) fail("the TOC file " + name + " holds no tracks");
  return toc;
}

}  // namespace tunecut::cdclip
