// A WAV file for the tests: the bytes kept in memory, a disk that fills up after a given
// number of bytes, and a note of whether the file was finished or discarded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cdclip/output/track_file.h"

namespace tunecut::cdclip {

class FakeTrackFile final : public TrackFile {
 public:
  void write(std::span<const std::uint8_t> more) override;
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> more) override;
  void read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  void finish(std::uint64_t expected_bytes) override;
  void finish_as(const std::string& name, std::uint64_t expected_bytes) override;
  void discard() noexcept override;

  std::optional<std::size_t> room;  // bytes until the disk is full
  std::vector<std::uint8_t> bytes;
  bool finished = false;
  std::string finished_as;  // the name given to finish_as()
  bool discarded = false;
};

}  // namespace tunecut::cdclip
