// A batch file as lines, and its labels: where a "goto" goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut::batchsh {

// The lines of a batch file. A line ends at LF; the CRs before it are dropped, so CR LF and
// LF files read alike. An end-of-file byte (1Ah) ends the file, as on DOS. A last line
// without a line end counts; the end of the last line end starts no further line.
std::vector<std::string> split_batch_lines(std::string_view bytes);

// The label that a line defines: ":error", "  :error here" and "@:error" define "error".
// nullopt for a line that is no label line.
std::optional<std::string_view> label_name(std::string_view line);

// The index of the first line that defines label (matched without regard to case);
// nullopt when there is none. An empty label is never found.
std::optional<std::size_t> find_label(const std::vector<std::string>& lines,
                                      std::string_view label);

}  // namespace tunecut::batchsh
