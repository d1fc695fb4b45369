// Output redirection of a line: ">" and ">>" with a file name, taken out of the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tunecut::batchsh {

enum class OutputMode { replace, append };  // ">" creates or empties, ">>" appends

struct Redirection {
  OutputMode mode = OutputMode::replace;
  std::string name;  // never empty, holds no blank and none of > < |
};

struct RedirectionSplit {
  std::string text;                   // the line without its redirections
  std::optional<Redirection> output;  // the last one when the line names several
  std::string error;                  // a message when the line cannot be split; else empty
};

// Takes the redirections out of a line. The blanks before a ">" go with it, so that
// "echo Reading Track 005 >>tunecut.log" leaves "echo Reading Track 005"; text after the
// file name stays (its blanks too, unless only blanks follow). "<" and "|" are not part of
// this language and give an error, as does a ">" without a file name.
RedirectionSplit split_redirection(std::string_view line);

}  // namespace tunecut::batchsh
