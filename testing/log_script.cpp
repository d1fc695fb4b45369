// Runs cdclip(1)'s script over a folder's cdclip.log and splits what it prints.
#include "testing/log_script.h"

#include <sstream>
#include <stdexcept>

#include "testing/man_page_example.h"
#include "testing/run_program.h"

namespace tunecut::testing {

// Takes the script's text from the manual page itself through man_page_example, so a broken
// example throws here too. Each output line is split at tabs: an empty field between two tabs is
// kept, while a tab at the line's end adds none.
std::vector<std::vector<std::string>> log_tracks_by_script(const std::filesystem::path& folder) {
  ProgramRun script;
  script.argv = {"/bin/sh", "-c", man_page_example("cdclip.1", "log tracks")};
  script.cwd = folder;
  const ProgramResult run = run_program(script);
  // Anything on standard error counts as failure, even with exit code 0.
  if (run.exit_code != 0 || !run.err.empty())
    throw std::runtime_error("the log's script failed in " + folder.string() + ": " + run.err);
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tunecut::testing
