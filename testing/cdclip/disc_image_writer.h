// The CD images that the tests, the benchmark and the demo rip: deterministic audio of
// its own for every track, written as a cue sheet and its data files: one raw .bin by
// default, or byte-swapped raw sectors, WAVE or FLAC files, one for the disc or one for
// each track.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cdclip/disc/cd_audio.h"

namespace tunecut::cdclip {

// The audio bytes of the track numbered `track` (as its cue sheet numbers it), starting
// `first_byte` bytes into the track: 16-bit stereo samples, little-endian as on the disc. Every
// track sounds different (its own tone and noise). The low byte of each sample is kept small, so a
// guess of the byte order from the audio itself takes these samples for big-endian ones: a reader
// that trusts such a guess swaps every sample.
void fill_track_audio(int track, std::uint64_t first_byte, std::span<std::uint8_t> out);
std::vector<std::uint8_t> track_audio(int track, std::int32_t length_sectors);

// The bytes of a data track's sector: deterministic, never audio.
void fill_data_sector(int track, std::int32_t sector,
                      std::span<std::uint8_t, bytes_per_sector> out);

enum class DataFileFormat {
  binary,    // raw sectors, samples little-endian (FILE ... BINARY)
  motorola,  // raw sectors, samples big-endian (FILE ... MOTOROLA)
  wave,      // RIFF WAVE files, with a chunk of an odd size before the data (FILE ... WAVE)
  flac,      // FLAC files with a seek table, named as WAVE files are (FILE ... WAVE)
};

enum class FileSplit {
  one_file,    // one data file for the whole disc
  at_index01,  // a file for each track from its INDEX 01: a pregap ends the file before
  at_index00,  // a file for each track from its INDEX 00: a file begins with the end of
               // the track before, its pregap
};

struct DiscImageLayout {
  std::vector<std::int32_t> track_sectors;  // the length of every track, the first first
  std::vector<int> data_tracks;             // tracks (by number) written as data (MODE1/2352)
  std::string cue_name = "disc.cue";
  std::string data_file_name;  // one file: its name; empty: the cue's name
                               // with .bin, .wav or .flac
  DataFileFormat format = DataFileFormat::binary;
  FileSplit split = FileSplit::one_file;
  std::vector<int> track_numbers = {};  // the sheet's TRACK numbers; empty: 1, 2, 3...
  // INDEX 00 this many sectors before every INDEX 01 but the first: the end of the track
  // before, as on a disc whose tracks have pregaps.
  std::int32_t pregap_sectors = 0;
};

struct DiscImageFiles {
  std::filesystem::path cue;
  std::filesystem::path bin;                      // the first data file
  std::vector<std::uint64_t> track_offset_bytes;  // where each track starts in its file's sectors
  std::vector<std::filesystem::path> data_files = {};  // every data file, in the sheet's order
};

// The track lengths of a disc of `tracks` tracks of about `seconds` seconds each; the
// lengths differ a little from track to track, so a track read in place of another shows.
std::vector<std::int32_t> track_lengths(int tracks, double seconds);

// Writes the data files and the cue sheet into `folder`; throws std::runtime_error when
// it cannot.
DiscImageFiles write_disc_image(const std::filesystem::path& folder, const DiscImageLayout& layout);

// Writes a TOC file `name` into the image's folder for a one-file raw image: a FILE line
// of each track's start and length in the data file, with SWAP for a file of
// little-endian samples. Gives its path.
std::filesystem::path write_toc_file(const DiscImageFiles& files, const DiscImageLayout& layout,
                                     const std::string& name);

}  // namespace tunecut::cdclip
