// Taking ">" and ">>" out of a line.
#include "batchsh/redirection.h"

#include "batchsh/blanks_and_words.h"

namespace tunecut::batchsh {
namespace {

// Copies the line's text and lifts each > or >> out together with its file name. Since | and < are
// refused before the scan, a name in fact ends at a blank, the next > or the line's end.
bool ends_name(char c) { return is_blank(c) || c == '>' || c == '<' || c == '|'; }

}  // namespace

RedirectionSplit split_redirection(std::string_view line) {
  RedirectionSplit result;
  if (line.find('|') != std::string_view::npos) {
    result.error = "Pipes are not supported";
    return result;
  }
  if (line.find('<') != std::string_view::npos) {
    result.error = "Input redirection is not supported";
    return result;
  }
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '>') {
      result.text += c;
      ++i;
      continue;
    }
    Redirection r;
    ++i;
    if (i < line.size() && line[i] == '>') {
      r.mode = OutputMode::append;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !ends_name(line[i])) ++i;
    r.name = std::string(line.substr(start, i - start));
    // In "a >>>b" the third > ends the name at once, so this is an error too.
    if (r.name.empty()) {
      result.error = "Missing file name after >";
      return result;
    }
    result.text.resize(trim_trailing_blanks(result.text).size());
    // Drops a tail of blanks only; in "a >x b >y" the text goes on and becomes "a b", with y as
    // the output.
    if (trim_leading_blanks(line.substr(i)).empty()) i = line.size();
    result.output = std::move(r);
  }
  return result;
}

}  // namespace tunecut::batchsh
