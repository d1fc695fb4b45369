// Acting as another user in a test: setpriv, and the programs where that user reaches them.
#include "testing/other_user.h"

#include <unistd.h>

#include <system_error>

#include "testing/run_program.h"

namespace tunecut::testing {

namespace fs = std::filesystem;

std::vector<std::string> as_user(int uid) {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
          "--clear-groups", "--"};
}

std::string place_programs_for(int uid, const fs::path& folder) {
  if (::geteuid() != 0) return "acting as other users needs root";
  for (const char* name : {"tunecut", "batchsh"}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::remove(folder / name, ec);
    fs::create_hard_link(program_path(name), folder / name, ec);
    if (ec) fs::copy_file(program_path(name), folder / name, ec);
    if (ec)
      return "cannot place " + std::string(name) + " in " + folder.string() + ": " + ec.message();
  }
  // The program that setpriv starts is reached even in a folder that the user cannot
  // enter: the user's own shell shows what the user can reach.
  ProgramRun probe;
  probe.argv = as_user(uid);
  probe.argv.insert(probe.argv.end(),
                    {"/bin/sh", "-c",
                     "cd \"$0\" || exit; test -x tunecut || { echo 'tunecut: cannot run it' >&2; "
                     "exit 1; }; exec ./batchsh /c rem",
                     folder.string()});
  probe.cwd = "/";
  const ProgramResult r = run_program(probe);
  if (r.exit_code != 0)
    return "user " + std::to_string(uid) + " cannot run the programs placed in " + folder.string() +
           " (exit " + std::to_string(r.exit_code) + "): " + r.err;
  return "";
}

}  // namespace tunecut::testing
