// The extractor's command line, in DOS form: the WAV file name and the switches
// /track=N, /wav and /speed=N, in any order and case, with any blanks between them; or
// '/toc' alone, which lists the disc; or '/checklog FILE', which checks a log's seals; or
// /offset (with /speed=N at most), which finds the drive's read offset; or a request for
// the usage text (--help, -h, /?) or the version (--version).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tunecut::cdclip {

inline constexpr int max_speed = 9999;

enum class CdclipCommand { copy, list_disc, check_log, find_offset };

struct CdclipArgs {
  CdclipCommand command = CdclipCommand::copy;
  std::string wav_name;      // of a copy; the log's name for check_log
  int track = 0;             // 0 (hidden track one) to 99, of a copy
  std::optional<int> speed;  // the reading speed asked for, 1 or more; none: the drive's own
};

enum class ArgsRequest { command, usage, version };

struct ArgsOutcome {
  std::optional<CdclipArgs> args;
  std::string error;  // one line, when a command is asked for and args is empty
  ArgsRequest request = ArgsRequest::command;
};

// Reads the arguments (without the program name). They are joined and split again at
// blanks, so empty arguments and blanks within an argument do not matter. A word that asks
// for the usage text or the version, wherever it stands, asks for that alone.
ArgsOutcome read_cdclip_args(std::span<const std::string> arguments);

// A track text: a whole number from 0 (hidden track one) to 99, leading zeros allowed
// ('005'), nothing else.
std::optional<int> read_track_text(std::string_view text);

// A speed text: a whole number from 1 to max_speed, leading zeros allowed.
std::optional<int> read_speed_text(std::string_view text);

}  // namespace tunecut::cdclip
