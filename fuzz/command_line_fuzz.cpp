// The whole command-line path for any command tail: normalisation, parsing, the track
// table and the track commands, with the command runner replaced by a check of each
// command. Invariants: at most 255 entries, every command at most 124 characters and
// made only of what the track and speed texts can hold, every error one of the table's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error/error.h"
#include "base/program/command_tail.h"
#include "tunecut/parse_command_line.h"
#include "tunecut/track_loop.h"

namespace {

int commands_seen = 0;

// What a track or speed text can hold: digits, a point, an exponent and its sign.
bool is_number_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'E' || c == '+' || c == '-')) return false;
  return true;
}

void check_command(std::string_view command) {
  ++commands_seen;
  if (command.size() > 124) std::abort();
  constexpr std::string_view head = "$$$TMP$$.bat TRACK";
  if (command.substr(0, head.size()) != head) std::abort();
  std::string_view rest = command.substr(head.size());
  const size_t wav = rest.find(".wav ");
  if (wav == std::string_view::npos) std::abort();
  const std::string_view track = rest.substr(0, wav);
  rest.remove_prefix(wav + 5);
  if (rest.substr(0, track.size()) != track || rest.size() <= track.size() + 1 ||
      rest[track.size()] != ' ')
    std::abort();
  const std::string_view speed = rest.substr(track.size() + 1);
  if (track.size() != 3 || !is_number_text(track) || !is_number_text(speed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string tail =
      tunecut::normalise_command_tail(std::string(reinterpret_cast<const char*>(data), size));
  for (char c : tail)
    if (c >= 'a' && c <= 'z') std::abort();
  float speed = 0;
  tunecut::TrackTable table;
  commands_seen = 0;
  try {
    std::string text = tail;
    const tunecut::ParseResult result = tunecut::parse_command_line(text, speed, table);
    if (table.count < 0 || table.count > tunecut::TrackTable::capacity) std::abort();
    if (result != tunecut::ParseResult::parsed) return 0;
    if (!(speed > 0) || table.count < 1) std::abort();
    tunecut::run_track_loop(speed, table, check_command);
    if (commands_seen != static_cast<int>(table.count)) std::abort();
  } catch (const tunecut::RaisedError& error) {
    if (!tunecut::is_listed_error(error.number)) std::abort();
  }
  return 0;
}
