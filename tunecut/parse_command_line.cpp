// Command-line parsing: the speed before the first blank, then the short form (one track,
// held and never floored) or a list of single numbers and ranges separated by commas.
#include "tunecut/parse_command_line.h"

#include "base/text/number_hold.h"
#include "base/text/number_read.h"
#include "base/text/text_ops.h"

namespace tunecut {
namespace {

// Appends one entry; false when the table is full.
bool append(TrackTable& table, float track) {
  if (table.count >= TrackTable::capacity) return false;
  table.count = to_single(static_cast<double>(table.count) + 1);
  table.slots[round_to_int16(table.count)] = track;
  return true;
}

// A range appends every whole number from its start to its end in its own direction.
bool append_range(TrackTable& table, float start, float end) {
  start = to_single(floor_number(start));
  end = to_single(floor_number(end));
  const float step = end >= start ? 1.0f : -1.0f;
  // The counter is a single, as the tool counts; the range ends at the latest when the
  // table is full, also where a step no longer changes a counter beyond 2^24.
  for (float counter = start; step > 0 ? counter <= end : counter >= end;
       counter = to_single(static_cast<double>(counter) + step)) {  // NOLINT(cert-flp30-c)
    if (!append(table, counter)) return false;
  }
  return true;
}

}  // namespace

ParseResult parse_command_line(std::string& text, float& speed, TrackTable& table) {
  const int blank = find_text(text, " ");
  if (blank == 0) return ParseResult::bad_command_line;
  const std::string typed_speed = left_text(text, blank - 1);
  text = mid_text(text, blank + 1);
  speed = to_single(floor_number(read_number(typed_speed)));
  if (!(speed > 0)) return ParseResult::illegal_speed;

  if (find_text(text, "-") == 0 && find_text(text, ",") == 0) {
    table.count = 1;
    table.slots[1] = to_single(read_number(text));
    return ParseResult::parsed;
  }

  do {
    std::string item;
    const int comma = find_text(text, ",");
    if (comma > 0) {
      item = left_text(text, comma - 1);
      text = mid_text(text, comma + 1);
    } else {
      item = text;
      text.clear();
    }
    const int dash = find_text(item, "-");
    if (dash == 1) return ParseResult::bad_track_list;
    if (dash == 0) {
      if (!append(table, to_single(floor_number(read_number(item))))) {
        return ParseResult::bad_track_list;
      }
    } else {
      const float start = to_single(read_number(left_text(item, dash - 1)));
      const float end = to_single(read_number(mid_text(item, dash + 1)));
      if (!append_range(table, start, end)) return ParseResult::bad_track_list;
    }
  } while (!text_equal(text, ""));
  return ParseResult::parsed;
}

}  // namespace tunecut
