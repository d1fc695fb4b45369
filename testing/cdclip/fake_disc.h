// A disc for the tests: a table of tracks whose audio is the image writer's, read errors
// and skips where a test puts them, short reads, and a note of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

class FakeDisc final : public Disc {
 public:
  struct Fault {
    std::int32_t sector;  // disc address of the sector that cannot be read
    ReadFault fault;
    std::string detail;
  };

  // Tracks 1 to N, laid one after the other from sector 0, all audio.
  explicit FakeDisc(std::vector<std::int32_t> track_sectors);

  int first_track() const override { return 1; }
  int last_track() const override { return static_cast<int>(tracks_.size()); }
  TrackSpan track(int number) const override { return tracks_.at(number - 1); }
  bool is_image() const override { return is_image_; }
  bool set_speed(int speed) override;
  SectorsRead read(const TrackSpan& track, std::int32_t sector, std::int32_t count,
                   std::span<std::uint8_t> out) override;

  void make_data_track(int number) { tracks_.at(number - 1).is_audio = false; }

  bool is_image_ = false;
  std::vector<Fault> faults;
  std::int32_t most_sectors_per_read = 1 << 30;  // a drive that gives fewer than asked
  bool gives_nothing = false;                    // reads succeed with no sectors
  std::function<void(int read_number)> on_read;  // runs before each read
  std::vector<int> speeds_set;
  int reads = 0;

 private:
  std::vector<TrackSpan> tracks_;
};

}  // namespace tunecut::cdclip
