// The track loop: builds each track command with the number and text rules and runs it
// through the command interpreter. The outcome of a track is never looked at.
#include "tunecut/track_loop.h"

#include "base/commands/run_command.h"
#include "base/text/number_format.h"
#include "base/text/number_hold.h"
#include "base/text/text_ops.h"

namespace tunecut {

std::string speed_text(float speed) { return mid_text(format_number(speed), 2); }

std::string track_text(float entry) {
  const float width = 3;
  return right_text(join_text("000", mid_text(format_number(entry), 2)), round_to_int16(width));
}

std::string track_command(const std::string& track, const std::string& speed) {
  std::string command = join_text("$$$TMP$$.bat ", "TRACK");
  for (std::string_view part :
       {std::string_view(track), std::string_view(".wav "), std::string_view(track),
        std::string_view(" "), std::string_view(speed)}) {
    command = join_text(command, part);
  }
  return command;
}

void run_track_loop(float speed, const TrackTable& table, CommandRunner run) {
  if (run == nullptr) run = [](std::string_view command) { run_command(command); };
  const std::string speed_as_text = speed_text(speed);
  const float limit = table.count;
  // The counter is a single, as the tool counts: exact up to the table's 255 slots.
  // NOLINTNEXTLINE(cert-flp30-c,clang-analyzer-security.FloatLoopCounter)
  for (float counter = 1; counter <= limit; counter = to_single(static_cast<double>(counter) + 1)) {
    const float entry = table.slots[round_to_int16(counter)];
    run(track_command(track_text(entry), speed_as_text));
  }
}

}  // namespace tunecut
