// Writing the track script into the current folder and giving the command that deletes it.
#include "tunecut/track_script.h"

#include "base/commands/run_command.h"
#include "base/console/print.h"
#include "base/files/text_file.h"

namespace tunecut {

const std::array<std::string_view, 8> track_script_lines = {
    "@echo off",
    "Echo Reading Track %2 >>tunecut.log",
    "cdclip.exe %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9",
    "if errorlevel 1 goto error",
    " goto end",
    ":error",
    "echo Error on command CDCLIP %1 /track=%2 /wav /speed=%3 %4 %5 %6 %7 %8 %9 >>tunecut.log",
    ":end",
};

void write_track_script() {
  open_new_output(track_script_name, 1);
  for (std::string_view line : track_script_lines) {
    select_file(1);
    print_line(line);
  }
  close_all();
}

void remove_track_script() { run_command(cleanup_command); }

}  // namespace tunecut
