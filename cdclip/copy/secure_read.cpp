// The two passes of the secure copy and the re-reads of the second.
#include "cdclip/copy/secure_read.h"

#include <algorithm>
#include <cstring>

#include "cdclip/copy/read_size.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/crc32.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// One track sector as a read of its own gave it.
struct SingleRead {
  SectorState state = SectorState::unreadable;
  std::string detail;
  std::int64_t silent_samples = 0;
};

SingleRead read_single(SectorReader& reader, const TrackWindow& window, std::int32_t index,
                       std::span<std::uint8_t> audio) {
  const WindowRead got = read_window(reader, window, index, 1, audio);
  if (!got.ok) {
    std::fill(audio.begin(), audio.end(), 0);
    return {SectorState::unreadable, got.detail};
  }
  const bool flagged = !got.c2_flagged.empty() && got.c2_flagged[0];
  return {flagged ? SectorState::c2_flagged : SectorState::clean, {}, got.silent_samples};
}

// Reads track sectors [at, at + count) as one read; where that fails, each sector alone,
// so that only the sectors that cannot be read are lost.
struct ChunkRead {
  std::vector<SectorState> states;
  std::int64_t silent_samples = 0;
  bool overread_refused = false;
  std::string first_fault;
};

ChunkRead read_chunk(SectorReader& reader, const TrackWindow& window, std::int32_t at,
                     std::int32_t count, std::span<std::uint8_t> audio, const PassLimits& limits) {
  ChunkRead chunk;
  const WindowRead got = read_window(reader, window, at, count, audio);
  if (got.ok) {
    chunk.states.assign(static_cast<std::size_t>(count), SectorState::clean);
    for (std::size_t i = 0; i < got.c2_flagged.size(); ++i)
      if (got.c2_flagged[i]) chunk.states[i] = SectorState::c2_flagged;
    chunk.silent_samples = got.silent_samples;
    chunk.overread_refused = got.overread_refused;
    return chunk;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    limits.check_stop();
    const auto one = audio.subspan(sector_bytes(i), bytes_per_sector);
    const SingleRead single = read_single(reader, window, at + i, one);
    chunk.states.push_back(single.state);
    chunk.silent_samples += single.silent_samples;
    if (single.state == SectorState::unreadable && chunk.first_fault.empty())
      chunk.first_fault = single.detail.empty() ? got.detail : single.detail;
  }
  return chunk;
}

// Sector `index` read again after sector index - 1, whose audio is settled as `border`:
// a read that slipped shows in the border, which then does not match, and the read
// counts for nothing. Without a border (the track's first sector, or one after another
// unsettled one), the sector alone.
SingleRead read_again(SectorReader& reader, const TrackWindow& window, std::int32_t index,
                      const std::optional<SectorHash>& border, std::span<std::uint8_t> audio) {
  if (!border) return read_single(reader, window, index, audio);
  std::vector<std::uint8_t> pair(sector_bytes(2));
  const WindowRead got = read_window(reader, window, index - 1, 2, pair);
  if (!got.ok) return {SectorState::unreadable, got.detail, 0};
  if (hash_sector(std::span(pair).first(bytes_per_sector)) != *border ||
      (!got.c2_flagged.empty() && got.c2_flagged[0]))
    return {SectorState::c2_flagged, "the read slipped", 0};
  std::memcpy(audio.data(), pair.data() + bytes_per_sector, bytes_per_sector);
  const bool flagged = !got.c2_flagged.empty() && got.c2_flagged[1];
  return {flagged ? SectorState::c2_flagged : SectorState::clean, {}, 0};
}

}  // namespace

SectorHash hash_sector(std::span<const std::uint8_t> audio) {
  // Two independent 64-bit lanes over the sector's 8-byte words.
  SectorHash h{0x9e3779b97f4a7c15ULL, 0x2545f4914f6cdd1dULL};
  for (std::size_t i = 0; i + 8 <= audio.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, audio.data() + i, 8);
    h.a = mix(h.a ^ w) + i;
    h.b = (h.b ^ mix(w + 0x632be59bd9b4e019ULL)) * 0x100000001b3ULL;
  }
  return h;
}

std::int32_t FirstPass::not_clean() const {
  return static_cast<std::int32_t>(std::count_if(
      states.begin(), states.end(), [](SectorState s) { return s != SectorState::clean; }));
}

// Reads the track in order, a chunk at a time (the first of `first_chunk` sectors), and
// hands each chunk to `use(index, audio, chunk)`, which returns false to end the pass
// there. False when the time ran out first.
template <typename Use>
bool read_in_chunks(SectorReader& reader, const TrackWindow& window, const PassLimits& limits,
                    Use&& use, std::int32_t first_chunk = pass_read_sectors) {
  std::vector<std::uint8_t> buffer(sector_bytes(pass_read_sectors));
  for (std::int32_t done = 0; done < window.length_sectors;) {
    limits.check_stop();
    if (limits.out_of_time()) return false;
    const std::int32_t count =
        std::min(done == 0 ? first_chunk : pass_read_sectors, window.length_sectors - done);
    const auto audio = std::span(buffer).first(sector_bytes(count));
    const ChunkRead chunk = read_chunk(reader, window, done, count, audio, limits);
    if (!use(done, audio, chunk)) return true;
    done += count;
    limits.progress(done);
  }
  return true;
}

FirstPass read_first_pass(SectorReader& reader, const TrackWindow& window, const TrackPlace& place,
                          const AudioSink& sink, const PassLimits& limits) {
  FirstPass pass;
  TrackSums sums(place);
  pass.ran_out_of_time = !read_in_chunks(
      reader, window, limits,
      [&](std::int32_t done, std::span<std::uint8_t> audio, const ChunkRead& chunk) {
        for (std::size_t i = 0; i < chunk.states.size(); ++i)
          pass.hashes.push_back(hash_sector(
              audio.subspan(sector_bytes(static_cast<std::int64_t>(i)), bytes_per_sector)));
        pass.states.insert(pass.states.end(), chunk.states.begin(), chunk.states.end());
        pass.silent_samples += chunk.silent_samples;
        pass.overread_refused = pass.overread_refused || chunk.overread_refused;
        if (pass.first_fault.empty()) pass.first_fault = chunk.first_fault;
        sums.add(audio);
        sink(done, audio);
        return true;
      });
  pass.sums = sums.sums();
  return pass;
}

bool rereads_agree(SectorReader& reader, const TrackWindow& window, const FirstPass& first,
                   std::int32_t from, std::int32_t count) {
  if (count <= 0) return true;
  std::vector<std::uint8_t> audio(sector_bytes(count));
  const ReadingFrom disc(reader, ReadFrom::disc);
  reader.defeat_cache(disc_sector_of(window, from));
  const WindowRead got = read_window(reader, window, from, count, audio);
  if (!got.ok) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(from) + static_cast<std::size_t>(i);
    if (first.states[k] != SectorState::clean || (!got.c2_flagged.empty() && got.c2_flagged[i]) ||
        hash_sector(std::span(audio).subspan(sector_bytes(i), bytes_per_sector)) != first.hashes[k])
      return false;
  }
  return true;
}

SecondPass read_second_pass(SectorReader& reader, const TrackWindow& window,
                            const TrackPlace& place, const FirstPass& first, const AudioSink& patch,
                            const PassLimits& limits) {
  SecondPass pass;
  TrackSums sums(place);
  std::vector<std::uint8_t> again(bytes_per_sector);
  std::int32_t differing_run = 0;
  // The hash of each sector's audio once two reads agreed on it.
  std::vector<std::optional<SectorHash>> settled(static_cast<std::size_t>(window.length_sectors));
  // The pass's own reads need no C2 pointers: a sector that both passes read alike counts
  // only where the first pass's read was clean, and a sector that needs re-reads is
  // confirmed only by a re-read that is clean.
  const ReadingFrom disc(reader, ReadFrom::disc_audio);
  reader.defeat_cache(disc_sector_of(window, 0));
  pass.ran_out_of_time = !read_in_chunks(
      reader, window, limits,
      [&](std::int32_t done, std::span<std::uint8_t> audio, const ChunkRead& chunk) {
        const auto count = static_cast<std::int32_t>(chunk.states.size());
        pass.test_crc32 = crc32_update(pass.test_crc32, audio);
        if (pass.first_fault.empty()) pass.first_fault = chunk.first_fault;

        // Sectors whose two reads do not confirm each other, before any re-read, so that a
        // stream that slips is seen as a whole.
        std::vector<std::int32_t> doubtful;
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int32_t index = done + i;
          const auto sector = audio.subspan(sector_bytes(i), bytes_per_sector);
          const bool both_clean =
              first.states[index] == SectorState::clean && chunk.states[i] == SectorState::clean;
          const bool same = first.hashes[index] == hash_sector(sector);
          if (both_clean && same) {
            differing_run = 0;
            settled[index] = first.hashes[index];
            continue;
          }
          differing_run = both_clean ? differing_run + 1 : 0;
          if (limits.unsteady_run > 0 && differing_run >= limits.unsteady_run) {
            pass.unsteady = true;
            return false;
          }
          doubtful.push_back(i);
        }

        for (const std::int32_t i : doubtful) {
          const std::int32_t index = done + i;
          const auto sector = audio.subspan(sector_bytes(i), bytes_per_sector);
          // The hashes of the clean reads so far; two equal ones confirm the sector.
          std::vector<SectorHash> clean;
          if (first.states[index] == SectorState::clean) clean.push_back(first.hashes[index]);
          if (chunk.states[i] == SectorState::clean) clean.push_back(hash_sector(sector));
          ++pass.reread_sectors;
          bool confirmed = false;
          for (int attempt = 0; attempt < limits.most_rereads && !confirmed; ++attempt) {
            limits.check_stop();
            if (limits.out_of_time()) break;  // the pass ends at the next chunk
            const ReadingFrom with_c2(reader, ReadFrom::disc);
            reader.defeat_cache(disc_sector_of(window, index));
            const SingleRead single = read_again(
                reader, window, index, index > 0 ? settled[index - 1] : std::nullopt, again);
            if (single.state == SectorState::unreadable && pass.first_fault.empty())
              pass.first_fault = single.detail;
            if (single.state != SectorState::clean) continue;
            const SectorHash h = hash_sector(again);
            if (std::find(clean.begin(), clean.end(), h) == clean.end()) {
              clean.push_back(h);
              continue;
            }
            confirmed = true;
            settled[index] = h;
            std::memcpy(sector.data(), again.data(), bytes_per_sector);
            if (first.states[index] != SectorState::clean || first.hashes[index] != h) {
              patch(index, sector);
              ++pass.replaced_sectors;
            }
          }
          if (!confirmed) pass.suspects.push_back(index);
        }
        sums.add(audio);
        return true;
      },
      // Its reads start half a read later than the first pass's, so that each of them
      // overlaps two of the first pass's: the two passes agree only where all those reads
      // landed alike, never on the strength of two reads that both started at one place.
      pass_read_sectors / 2);
  pass.sums = sums.sums();
  return pass;
}

}  // namespace tunecut::cdclip
