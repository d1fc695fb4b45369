// The tests' WAV file, kept in memory.
#include "testing/cdclip/fake_track_file.h"

#include <algorithm>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

// Keeps the file's bytes in memory and fails as a full disk does once the room is used up.
// Appending stores what fits first: with room for 10 and 8 held, a write of 5 leaves 10 bytes. A
// write at an offset checks the room before it changes anything.
void FakeTrackFile::write(std::span<const std::uint8_t> more) {
  if (room && bytes.size() + more.size() > *room) {
    bytes.insert(bytes.end(), more.begin(), more.begin() + (*room - bytes.size()));
    fail("cannot write TRACK.wav: No space left on device");
  }
  bytes.insert(bytes.end(), more.begin(), more.end());
}

void FakeTrackFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> more) {
  if (room && offset + more.size() > *room) fail("cannot write TRACK.wav: No space left on device");
  // Resizing fills a gap with zeros: 2 bytes written at offset 8 of a 4-byte file make it 10 long.
  if (bytes.size() < offset + more.size()) bytes.resize(offset + more.size());
  std::copy(more.begin(), more.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void FakeTrackFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset + out.size() > bytes.size()) fail("cannot read back TRACK.wav: it ends early");
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
}

void FakeTrackFile::finish_as(const std::string& name, std::uint64_t expected_bytes) {
  finish(expected_bytes);
  finished_as = name;
}

void FakeTrackFile::finish(std::uint64_t expected_bytes) {
  if (bytes.size() != expected_bytes) fail("TRACK.wav holds the wrong number of bytes");
  finished = true;
}

void FakeTrackFile::discard() noexcept {
  // A discard after a finish is not noted.
  if (!finished) discarded = true;
}

}  // namespace tunecut::cdclip
