// The secure copy's two passes over a track. The first reads the whole track in order,
// hands its audio on (to the WAV file) and keeps a hash of every sector, not the audio.
// The second reads it again past the drive's cache and compares sector by sector; a
// sector whose two reads differ, that C2 flagged or that could not be read is read again
// alone, the cache defeated before each read, until two clean reads agree, a bounded
// number of times; agreed audio that differs from the first pass's goes to the file in
// its place. A caller that can vouch for the first pass otherwise may skip the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cdclip/copy/read_offset_window.h"
#include "cdclip/disc/failure.h"
#include "cdclip/disc/sector_reader.h"
#include "cdclip/disc/track_sums.h"

namespace tunecut::cdclip {

struct SectorHash {
  std::uint64_t a = 0, b = 0;
  bool operator==(const SectorHash&) const = default;
};
SectorHash hash_sector(std::span<const std::uint8_t> audio);

enum class SectorState : std::uint8_t {
  clean,       // read, and no C2 flag (or no C2 to be had)
  c2_flagged,  // read, but the drive flagged bytes it could not correct
  unreadable,  // the drive gave nothing; the pass holds silence there
};

// Where the audio of a pass goes: `index` is the track sector of its first byte.
using AudioSink = std::function<void(std::int32_t index, std::span<const std::uint8_t> audio)>;

struct PassLimits {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  int most_rereads = 16;                         // re-reads of one sector in the second pass
  std::function<int()> stop = [] { return 0; };  // a nonzero signal ends the copy (CopyStopped)
  std::function<void(std::int32_t done)> progress = [](std::int32_t) {};  // track sectors done
  // The second pass ends at the first run of this many sectors whose two clean reads
  // differ: the drive does not hold its stream steady, and another reader should take
  // over. 0 keeps going.
  std::int32_t unsteady_run = 0;

  // A CopyStopped when a stop signal came.
  void check_stop() const {
    if (const int signal_number = stop()) throw CopyStopped{signal_number};
  }
  bool out_of_time() const { return std::chrono::steady_clock::now() >= deadline; }
};

struct FirstPass {
  std::vector<SectorHash> hashes;  // of each track sector as this pass read it
  std::vector<SectorState> states;
  Sums sums;  // of the audio as this pass read it
  std::int64_t silent_samples = 0;
  bool overread_refused = false;
  std::string first_fault;  // what the drive said at the first unreadable sector
  bool ran_out_of_time = false;
  std::int32_t not_clean() const;
};

// The first pass: reads the track in order and gives all its audio to `sink`.
FirstPass read_first_pass(SectorReader& reader, const TrackWindow& window, const TrackPlace& place,
                          const AudioSink& sink, const PassLimits& limits);

struct SecondPass {
  Sums sums;                           // of the audio that holds after the pass (the file's)
  std::uint32_t test_crc32 = 0;        // of this pass's own reads, before any re-read
  std::vector<std::int32_t> suspects;  // track sectors that no two clean reads confirmed
  std::int32_t reread_sectors = 0;     // sectors that needed re-reads
  std::int32_t replaced_sectors = 0;   // sectors whose agreed audio went to `patch`
  bool ran_out_of_time = false;
  bool unsteady = false;  // ended at a run of differing sectors (PassLimits::unsteady_run)
  std::string first_fault;
};

// The second pass against `first`: agreed audio that differs from the first pass's goes
// to `patch`.
SecondPass read_second_pass(SectorReader& reader, const TrackWindow& window,
                            const TrackPlace& place, const FirstPass& first, const AudioSink& patch,
                            const PassLimits& limits);

// Whether track sectors [from, from + count), read again past the drive's cache, come back
// clean and as `first` read them.
bool rereads_agree(SectorReader& reader, const TrackWindow& window, const FirstPass& first,
                   std::int32_t from, std::int32_t count);

}  // namespace tunecut::cdclip
