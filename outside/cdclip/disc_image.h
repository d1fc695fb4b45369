// The CD images that the tests, the benchmark and the demo rip: deterministic audio of
// its own for every track, written as one .bin with a .cue sheet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "outside/cdclip/cd_audio.h"

namespace tunecut::cdclip {

// The audio bytes of track `track` (numbered from 1), starting `first_byte` bytes into the
// track: 16-bit stereo samples, little-endian as on the disc. Every track sounds different
// (its own tone and noise). The low byte of each sample is kept small, so a guess of the
// byte order from the audio itself takes these samples for big-endian ones: a reader that
// trusts such a guess swaps every sample.
void fill_track_audio(int track, std::uint64_t first_byte, std::span<std::uint8_t> out);
std::vector<std::uint8_t> track_audio(int track, std::int32_t length_sectors);

// The bytes of a data track's sector: deterministic, never audio.
void fill_data_sector(int track, std::int32_t sector, std::span<std::uint8_t, bytes_per_sector> out);

struct DiscImageLayout {
  std::vector<std::int32_t> track_sectors;  // the length of every track, track 1 first
  std::vector<int> data_tracks;             // tracks written as data (MODE1/2352)
  std::string cue_name = "disc.cue";
  std::string bin_name;                     // empty: the cue's name with ".bin"
};

struct DiscImageFiles {
  std::filesystem::path cue;
  std::filesystem::path bin;
  std::vector<std::uint64_t> track_offset_bytes;  // where each track starts in the .bin
};

// The track lengths of a disc of `tracks` tracks of about `seconds` seconds each; the
// lengths differ a little from track to track, so a track read in place of another shows.
std::vector<std::int32_t> track_lengths(int tracks, double seconds);

// Writes the .bin and the .cue into `folder`; throws std::runtime_error when it cannot.
DiscImageFiles write_disc_image(const std::filesystem::path& folder, const DiscImageLayout& layout);

}  // namespace tunecut::cdclip
