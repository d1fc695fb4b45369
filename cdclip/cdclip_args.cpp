// Reads the extractor's DOS-style command line; switch names in any ASCII case.
#include "cdclip/cdclip_args.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/sys/ascii_case.h"

namespace tunecut::cdclip {
namespace {

// Turns the argument list into one ArgsOutcome. words_of first flattens the arguments into
// non-empty words without blanks. One scan over these words then answers a usage or version
// request before anything else is checked. A second scan fills CdclipArgs and notes in flags what
// it has seen, and the checks after it decide from those flags which command is meant and whether
// its parts fit together. Refusals leave through one lambda at the first fault found, with args
// empty.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> words_of(std::span<const std::string> arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    std::size_t at = 0;
    while (at < argument.size()) {
      while (at < argument.size() && is_blank(argument[at])) ++at;
      const std::size_t start = at;
      while (at < argument.size() && !is_blank(argument[at])) ++at;
      // Blanks at the end of an argument leave start at its size, so no empty word is stored. The
      // call to word.front() in read_cdclip_args depends on this.
      if (at > start) words.push_back(argument.substr(start, at - start));
    }
  }
  return words;
}

// Digits only, leading zeros allowed; nullopt for anything else or a value above `most`.
std::optional<int> whole_number(std::string_view text, int least, int most) {
  // all_of is true for an empty range, so empty text needs its own test, or '/track=' would read
  // as track 0.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  // For text made only of zeros the search gives npos, which min turns into the full length: '000'
  // becomes empty and the loop below leaves 0.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
  // Zeros are dropped first, so '0000000012' still passes as 12.
  if (text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value < least || value > most) return std::nullopt;
  return value;
}

// A word shown in an error line: control characters become '?', long words are cut.
std::string shown(std::string_view word) {
  std::string out;
  // The unsigned type keeps bytes from 0x80 up from counting as negative and so as control
  // characters.
  for (unsigned char c : word.substr(0, 40)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (word.size() > 40) out += "...";
  return out;
}

}  // namespace

std::optional<int> read_track_text(std::string_view text) { return whole_number(text, 0, 99); }

std::optional<int> read_speed_text(std::string_view text) {
  return whole_number(text, 1, max_speed);
}

ArgsOutcome read_cdclip_args(std::span<const std::string> arguments) {
  auto refuse = [](std::string why) {
    return ArgsOutcome{std::nullopt, std::move(why), ArgsRequest::command};
  };
  const std::vector<std::string> words = words_of(arguments);
  for (const std::string& word : words) {
    // These words match in exact case, and the first one decides. Both args and error stay empty,
    // so a caller must look at request before taking empty args for a refusal.
    if (word == "--help" || word == "-h" || word == "/?") return {{}, {}, ArgsRequest::usage};
    if (word == "--version") return {{}, {}, ArgsRequest::version};
  }
  CdclipArgs args;
  // Track 0 is valid and also the default, so only a flag can tell '/track=0' from no track at
  // all.
  bool have_name = false, have_track = false, have_wav = false, have_toc = false,
       have_checklog = false, have_offset = false;
  for (const std::string& word : words) {
    // Only a slash starts a switch; a word such as '-help' is taken as a file name.
    if (word.front() != '/') {
      if (have_name)
        return refuse("more than one file name ('" + shown(args.wav_name) + "' and '" +
                      shown(word) + "')");
      args.wav_name = word;
      have_name = true;
      continue;
    }
    const std::size_t eq = word.find('=');
    // Only the name is lowered. Without '=' eq is npos, and substr then takes the whole word.
    const std::string name = sys::to_lower_ascii(word.substr(0, eq));
    const std::string_view value =
        eq == std::string::npos ? std::string_view() : std::string_view(word).substr(eq + 1);
    if (name == "/track" && eq != std::string::npos) {
      if (have_track) return refuse("/track given twice");
      const auto track = read_track_text(value);
      if (!track) return refuse("track '" + shown(value) + "' is not a whole number from 0 to 99");
      args.track = *track;
      have_track = true;
    } else if (name == "/speed" && eq != std::string::npos) {
      // A bad speed returns at once, so a value held here means an earlier /speed was accepted and
      // no separate flag is needed.
      if (args.speed) return refuse("/speed given twice");
      args.speed = read_speed_text(value);
      if (!args.speed)
        return refuse("speed '" + shown(value) + "' is not a whole number from 1 to " +
                      std::to_string(max_speed));
    } else if (name == "/wav" && eq == std::string::npos) {
      if (have_wav) return refuse("/wav given twice");
      // A copy does not ask for /wav; the flag serves to refuse a repeat or a mix with another
      // command.
      have_wav = true;
    } else if (name == "/offset" && eq == std::string::npos) {
      if (have_offset) return refuse("/offset given twice");
      have_offset = true;
    } else if (name == "/toc" && eq == std::string::npos) {
      have_toc = true;
    } else if (name == "/checklog" && eq == std::string::npos) {
      have_checklog = true;
    } else {
      return refuse("unknown switch '" + shown(word) + "'");
    }
  }
  if (have_offset) {
    if (have_toc || have_checklog)
      return refuse(std::string("/offset and ") + (have_toc ? "/toc" : "/checklog") +
                    " given together");
    if (have_name || have_track || have_wav)
      return refuse("/offset reads no track into a file: give it alone, or with /speed=N");
    args.command = CdclipCommand::find_offset;
    return ArgsOutcome{std::move(args), {}, ArgsRequest::command};
  }
  if (have_toc || have_checklog) {
    const char* command = have_toc ? "/toc" : "/checklog";
    // This comes before the messages that use command, which would name only /toc if both were
    // given.
    if (have_toc && have_checklog) return refuse("/toc and /checklog given together");
    if (have_track || have_wav || args.speed)
      return refuse(std::string(command) + " takes no other switch");
    if (have_toc && have_name) return refuse("/toc takes no file name");
    if (have_checklog && !have_name) return refuse("no log file name given to /checklog");
    args.command = have_toc ? CdclipCommand::list_disc : CdclipCommand::check_log;
    return ArgsOutcome{std::move(args), {}, ArgsRequest::command};
  }
  if (!have_name) return refuse("no WAV file name given");
  if (!have_track) return refuse("no /track=N given");
  return ArgsOutcome{std::move(args), {}, ArgsRequest::command};
}

}  // namespace tunecut::cdclip
