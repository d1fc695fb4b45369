// Finds an example in a built manual page, undoes roff's escapes and holds it to the page
// as groff renders it.
#include "testing/man_page_example.h"

#include <sstream>
#include <stdexcept>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line of the example as the page shows it: the escapes of literal text undone, any other
// escape refused (it would show something else than it says, or nothing).
std::string unescaped(const std::string& line, const std::string& where) {
  static const std::pair<const char*, const char*> escapes[] = {
      {"\\e", "\\"}, {"\\(rs", "\\"}, {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}};
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] != '\\') {
      out += line[at++];
      continue;
    }
    bool known = false;
    for (const auto& [escape, text] : escapes) {
      // Near the line's end compare sees fewer characters than the escape has, so a cut-off escape
      // matches nothing and is refused below.
      if (line.compare(at, std::char_traits<char>::length(escape), escape) == 0) {
        out += text;
        at += std::char_traits<char>::length(escape);
        known = true;
        break;
      }
    }
    if (!known) throw std::runtime_error(where + ": an escape the example cannot hold: " + line);
  }
  return out;
}

// Whether `example` stands in `rendered` line for line, under one indentation.
bool shows(const std::vector<std::string>& rendered, const std::vector<std::string>& example) {
  // The bound keeps every rendered[first + k] in range. The example must have at least one line,
  // as example[0] is read; the caller checks that first.
  for (std::size_t first = 0; first + example.size() <= rendered.size(); ++first) {
    const std::string& head = rendered[first];
    if (!head.ends_with(example[0])) continue;
    // The first line sets the indentation for the whole block: "cat x" found at the end of a line
    // of 12 characters gives 7. Spaces beyond it belong to the text and must match.
    const std::size_t indent = head.size() - example[0].size();
    // What stands before the example's first line must be spaces only, or a longer line that
    // merely ends the same way would match.
    if (head.find_first_not_of(' ') < indent) continue;
    bool all = true;
    for (std::size_t k = 0; k < example.size() && all; ++k) {
      const std::string& line = rendered[first + k];
      all = line.size() >= indent && line.find_first_not_of(' ') >= indent &&
            (line.size() == indent ? example[k].empty() : line.substr(indent) == example[k]);
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

// Collects the source lines between .EX and .EE after the marker comment, then renders the whole
// page and looks for the same lines there, so the text returned is what a reader of the page sees.
// Each step that fails throws with the page and the example's name; each line returned ends in a
// newline.
std::string man_page_example(const std::string& page, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(TUNECUT_TEST_MAN_DIR) / page;
  const std::string where = path.string() + ", example " + name;
  const std::vector<std::string> source = lines_of(read_file(path));
  std::size_t at = 0;
  while (at < source.size() && source[at] != ".\\\" example: " + name) ++at;
  // The size test covers both a marker that was not found and one on the last line, before
  // source[at + 1] is read.
  if (at + 1 >= source.size() || source[at + 1] != ".EX")
    throw std::runtime_error(where + ": no '.\\\" example: " + name + "' line before an .EX");
  std::vector<std::string> example;
  for (at += 2; at < source.size() && source[at] != ".EE"; ++at) {
    // roff takes a line that begins with a dot or an apostrophe as a request and would not print
    // it.
    if (source[at].starts_with(".") || source[at].starts_with("'"))
      throw std::runtime_error(where + ": a request inside the example: " + source[at]);
    example.push_back(unescaped(source[at], where));
  }
  if (at == source.size() || example.empty())
    throw std::runtime_error(where + ": the example has no .EE or no lines");

  ProgramRun groff;
  // The path travels as $0, so the shell does not interpret characters in it. The -P-cbou options
  // turn off colour escapes, overstriking and underlining, which would otherwise break the plain
  // comparison.
  groff.argv = {"/bin/sh", "-c", "exec groff -man -Tutf8 -P-cbou \"$0\"", path.string()};
  const ProgramResult rendered = run_program(groff);
  if (rendered.exit_code != 0) throw std::runtime_error(where + ": groff failed: " + rendered.err);
  if (!shows(lines_of(rendered.out), example))
    throw std::runtime_error(where + ": groff does not render the example as it reads");

  std::string text;
  for (const std::string& line : example) text += line + "\n";
  return text;
}

}  // namespace tunecut::testing
