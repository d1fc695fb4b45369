// The usage text, its settings taken from the table of settings.
#include "cdclip/cdclip_usage.h"

#include <string_view>

#include "cdclip/settings_check.h"
#include "tunecut/version.h"

namespace tunecut::cdclip {
namespace {

// Builds the help and version texts as strings and leaves the printing to the caller. The help is
// a fixed part followed by one entry for each row of setting_rules(), so a setting added there
// appears without a change here. Each entry puts the name at the left and its wrapped description
// in a column beside it.
constexpr std::size_t name_column = 26;
constexpr std::size_t line_width = 79;

// `text` in lines of at most line_width, every line after the first indented to `indent`;
// the first line begins at column `at`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t at) {
  std::string out;
  std::size_t column = at;
  // True at the start even after a name, since the name already ends in a space. It also lets a
  // word longer than the line stand alone instead of breaking forever.
  bool line_empty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    // The 1 is the space before the word: from column 70 an 8-letter word ends at 79 and stays, a
    // 9-letter one moves down.
    if (!line_empty && column + 1 + word.size() > line_width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out + '\n';
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: cdclip FILE.wav /track=N [/wav] [/speed=N]\n"
      "       cdclip /toc\n"
      "       cdclip /checklog FILE\n"
      "       cdclip /offset [/speed=N]\n"
      "       cdclip --help | -h | /?\n"
      "       cdclip --version\n"
      "\n"
      "Copies track N (1 to 99; 0: the hidden audio before track 1) of the audio CD\n"
      "in the drive, or of a disc image, to the WAV file FILE.wav. /speed=N (1 to\n"
      "9999) asks the drive for that reading speed; /wav is accepted and changes\n"
      "nothing. A copy from a drive counts only when it is verified. Exit status 0\n"
      "for a complete copy, 1 for anything else.\n"
      "/toc lists the disc, /checklog FILE checks the seals of a log cdclip wrote,\n"
      "and /offset finds the drive's read offset from a disc the database knows.\n"
      "\n"
      "Settings, from the environment (unset or empty: the default):\n";
  for (const SettingRule& rule : setting_rules()) {
    std::string head = "  " + std::string(rule.name);
    // A 12-character head gets 14 spaces to reach column 26; one of 26 or more gets a single
    // space, and only its later lines align.
    head += head.size() < name_column ? std::string(name_column - head.size(), ' ') : " ";
    // head.size() is taken after the padding, so wrapped counts from the true column.
    text += head + wrapped(std::string(rule.about) + ": " + rule.takes, name_column, head.size());
  }
  text += "\nThe manual page cdclip(1) says more.\n";
  return text;
}

std::string version_text() { return "cdclip (tunecut) " + std::string(tool_version) + "\n"; }

}  // namespace tunecut::cdclip
