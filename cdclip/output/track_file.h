// The WAV file of one track while it is written: it stays under a temporary name in the
// folder of the final name and takes the final name only when it is complete. The
// temporary file is locked while it is written, so a later copy in the folder can tell
// the leftover of a killed copy from a file still being written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tunecut::cdclip {

class TrackFile {
 public:
  // An unfinished file is discarded.
  virtual ~TrackFile() = default;
  // Appends bytes; a write error is a CdclipFailure.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  // Writes bytes at `offset` from the file's start, over what stands there or past its
  // end; a write error is a CdclipFailure.
  virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Reads back bytes written before, from `offset` on; a read error, or bytes not written
  // yet, is a CdclipFailure.
  virtual void read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const = 0;
  // Makes the file durable, checks that it holds exactly `expected_bytes`, and gives it
  // its final name; any failure is a CdclipFailure and leaves no file behind.
  virtual void finish(std::uint64_t expected_bytes) = 0;
  // The same under `name` instead of the final name, which is left alone: a copy that is
  // complete but not verified, kept for the user under a name that says so.
  virtual void finish_as(const std::string& name, std::uint64_t expected_bytes) = 0;
  // Removes the temporary file; a file already under the final name (an earlier copy)
  // stays as it was. Does nothing after finish().
  virtual void discard() noexcept = 0;
};

// Creates the temporary file for `final_name`, after removing the leftovers of earlier,
// killed copies in its folder (temporary WAV files that no copy holds locked); a
// CdclipFailure when it cannot.
std::unique_ptr<TrackFile> create_track_file(const std::string& final_name);

}  // namespace tunecut::cdclip
