// The audio of one data file of a cue sheet as CD sectors' bytes (16-bit stereo samples,
// little-endian), whatever the file holds: raw sectors (BINARY), raw sectors with every
// sample big-endian (MOTOROLA), a RIFF WAVE file's data chunk, or a FLAC file's samples.
// What the file is comes from its content; the sheet's file type only tells raw sectors
// in one byte order from raw sectors in the other.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cdclip/formats/image_bytes.h"

namespace tunecut::cdclip {

class DataFileAudio {
 public:
  virtual ~DataFileAudio() = default;
  // The bytes of audio (or raw sectors) the file holds.
  virtual std::uint64_t bytes() const = 0;
  // Why the file holds less than it says it holds (a cut WAVE or FLAC file); empty when
  // nothing is missing. Raw files say nothing of their length.
  virtual std::string damaged_end() = 0;
  // Fills `out` with the bytes at `offset` (both whole stereo frames, inside bytes()); a
  // CdclipFailure with the reason when the file cannot give them.
  virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // True when the file holds raw sectors, which may be data sectors.
  virtual bool is_raw() const = 0;
};

// The audio of `file`, named in the sheet with the file type `cue_type` (upper case); a
// CdclipFailure naming the file when its type or its content is one cdclip does not read.
std::unique_ptr<DataFileAudio> open_data_file_audio(std::unique_ptr<ImageBytes> file,
                                                    const std::string& cue_type);

// The audio of a data file that a TOC file names, as cdrdao reads it: a name ending in
// ".wav" (any case) is a WAVE file, whose samples are little-endian; any other file holds
// raw samples, big-endian, after its first `offset` bytes; `swap` reverses the byte order.
// A CdclipFailure naming the file when a WAVE file is none or is given an offset, or when
// a raw file is a WAVE or FLAC file (whose header would be copied as samples).
std::unique_ptr<DataFileAudio> open_toc_audio_file(std::unique_ptr<ImageBytes> file, bool swap,
                                                   std::uint64_t offset);

}  // namespace tunecut::cdclip
