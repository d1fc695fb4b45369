// The track table: 255 slots of single-precision track numbers, numbered 1 to 255, and
// the count of slots in use (a single too).
#pragma once

#include <array>

namespace tunecut {

struct TrackTable {
  static constexpr int capacity = 255;
  std::array<float, capacity + 1> slots{};  // slot 0 is never used
  float count = 0;
};

}  // namespace tunecut
