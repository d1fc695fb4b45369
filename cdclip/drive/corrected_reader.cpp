// Reads a drive through paranoia, sector by sector, with paranoia's callback counting the
// sectors that correction gave up on.
#include "cdclip/drive/corrected_reader.h"

#include <cdio/paranoia/paranoia.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/drive/cdio_messages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tunecut::cdclip {
namespace {

// What paranoia reported through its callback while reading the current sector. The
// callback has no room for a pointer of ours; cdclip reads one disc at a time.
struct ParanoiaEvents {
  int skips = 0;
};
ParanoiaEvents paranoia_events;

// Paranoia's drift correction moves every block of audio it holds back by the drift, and
// a block that it cannot move that far back (one that begins nearer the disc's start than
// the drift) loses its audio: paranoia then reads on from the fragment it is matching at
// that moment as if it were still there (a crash inside libcdio_paranoia, on drives whose
// reads slip at the disc's start). A drift is never more than paranoia's widest search,
// 32 sectors, and paranoia reads nothing before the sector it was seeked to: a block
// begins at least 32 sectors further back after each drift, so a paranoia seeked to
// sector S is safe while S lies more than 32 sectors per drift (the next one included)
// past the start. At a drift that could reach the start, the read is left at once.
constexpr std::int32_t widest_drift_sectors = 32;
struct DriftGuard {
  std::int32_t start = 0;  // the sector the paranoia was seeked to
  int* drifts = nullptr;   // the drifts of that paranoia so far
  std::jmp_buf* leave = nullptr;
};
DriftGuard drift_guard;

void note_paranoia_event(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_SKIP) ++paranoia_events.skips;
  if (mode == PARANOIA_CB_DRIFT && drift_guard.leave && drift_guard.drifts) {
    const int drifts = ++*drift_guard.drifts;
    // Nothing between the read's start and here has anything to destroy: the frames are
    // libcdio_paranoia's own, and the paranoia left this way is never used or freed again.
    if (drift_guard.start <= widest_drift_sectors * (drifts + 1))
      // NOLINTNEXTLINE(cert-err52-cpp): no exception may pass through libcdio_paranoia's C frames
      std::longjmp(*drift_guard.leave, 1);
  }
}

// A read that is left loses what paranoia allocated in it, on purpose; under the leak
// checker, what paranoia allocates while it reads is not counted as leaked.
void paranoia_read_begins() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
}
void paranoia_read_ends() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

// One sector of paranoia's, or nullptr with `left_at_drift` set when the read was left at
// a drift that could reach the disc's start (see DriftGuard).
const std::int16_t* read_guarded(cdrom_paranoia_t* paranoia, std::int32_t start, int& drifts,
                                 bool& left_at_drift) {
  std::jmp_buf leave;
  left_at_drift = false;
  // NOLINTNEXTLINE(cert-err52-cpp): the way back from the callback past paranoia's C frames
  if (setjmp(leave) != 0) {
    drift_guard = {};
    paranoia_read_ends();
    left_at_drift = true;
    return nullptr;
  }
  drift_guard = {start, &drifts, &leave};
  paranoia_read_begins();
  const std::int16_t* samples =
      paranoia_library().cdio_paranoia_read_limited(paranoia, note_paranoia_event, max_retries);
  paranoia_read_ends();
  drift_guard = {};
  return samples;
}

// Paranoia hands out samples in the machine's order; the file wants little-endian.
void copy_samples(const std::int16_t* samples, std::uint8_t* to) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, samples, bytes_per_sector);
  } else {
    for (std::size_t w = 0; w < bytes_per_sector / 2; ++w) {
      const auto v = static_cast<std::uint16_t>(samples[w]);
      to[2 * w] = v & 0xff;
      to[2 * w + 1] = v >> 8;
    }
  }
}

ParanoiaHandle new_paranoia(cdrom_drive_t* drive) {
  const ParanoiaLibrary& library = paranoia_library();
  ParanoiaHandle paranoia(library.cdio_paranoia_init(drive));
  // Full correction, but a sector that stays unreadable after max_retries is given up
  // (and reported) instead of being retried for ever.
  library.cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  return paranoia;
}

}  // namespace

ReadStatus CorrectedReader::read(std::int32_t first, std::int32_t count,
                                 std::span<std::uint8_t> audio, std::span<std::uint8_t>) {
  const ParanoiaLibrary& library = paranoia_library();
  if (const std::string why = cutoff_.reason(); !why.empty()) {
    forget();
    return {false, "sector " + std::to_string(first) + " not read: " + why};
  }
  if (abandoned_ >= most_abandoned)
    return {false, "sector " + std::to_string(first) + " not read: correction was given up " +
                       std::to_string(abandoned_) + " times, the last at " + last_abandoned_};
  std::int32_t i = 0;
  // Under a read offset the next read of a pass starts one sector back, at the sector
  // that this one ended with: the audio kept of it serves, and paranoia reads on.
  if (count > 0 && has_last_ && first == next_ - 1) {
    std::memcpy(audio.data(), last_.data(), bytes_per_sector);
    i = 1;
  }
  if (i < count && first + i != next_) {
    // A paranoia is seeked once, before its first read, as cd-paranoia does with it: a
    // later seek drops its verified audio but keeps its drift figures, and the next drift
    // correction then reads the audio that is gone (a crash inside libcdio_paranoia).
    // Any other start is a fresh paranoia's.
    forget();
    paranoia_ = new_paranoia(drive_);
    if (library.cdio_paranoia_seek(paranoia_.get(), first + i, SEEK_SET) == -1) {
      forget();
      return {false, "sector " + std::to_string(first + i) + " (sector " +
                         std::to_string(first + i) + " lies outside the audio tracks)"};
    }
    next_ = first + i;
    start_ = next_;
    drifts_ = 0;
  }
  for (; i < count; ++i) {
    paranoia_events = {};
    clear_library_message();
    bool left_at_drift = false;
    const std::int16_t* samples = read_guarded(paranoia_.get(), start_, drifts_, left_at_drift);
    const bool gave_up = paranoia_events.skips > 0;
    paranoia_events = {};
    const std::string sector = "sector " + std::to_string(first + i);
    if (left_at_drift) {
      abandon(sector + ": the drive's reads drift too far this near the disc's start");
      return {false, last_abandoned_};
    }
    if (!samples) {
      // Paranoia ended the read without audio: the drive's reads were cut off, or the
      // sector was given up (see gave_up_on_sector()), or the medium is gone.
      if (gave_up)
        abandon(sector + ": correction gave up");
      else
        forget();
      if (const std::string why = cutoff_.reason(); !why.empty())
        return {false, sector + " not read: " + why};
      if (gave_up) return {false, sector + ": correction gave up"};
      const std::string& detail = last_library_message();
      return {false, sector + (detail.empty() ? "" : " (" + detail + ")")};
    }
    if (gave_up) {
      abandon(sector + ": correction gave up");
      return {false, sector + ": correction gave up"};
    }
    copy_samples(samples, last_.data());
    std::memcpy(audio.data() + sector_bytes(i), last_.data(), bytes_per_sector);
    has_last_ = true;
    ++next_;
  }
  return {};
}

bool CorrectedReader::gave_up_on_sector() const { return paranoia_events.skips > 0; }

void CorrectedReader::abandon(std::string why) {
  // A paranoia that gave up a sector of a drive that slips on every read can hold one
  // block of audio twice in its cache, and freeing it frees that block twice (a crash
  // inside libcdio_paranoia). It is kept, unfreed and still reachable (the list is never
  // destroyed), until the program ends; after most_abandoned of them the reader reads no
  // more, which bounds the memory they hold.
  static auto* const abandoned = new std::vector<ParanoiaHandle::pointer>;
  abandoned->push_back(paranoia_.release());
  ++abandoned_;
  last_abandoned_ = std::move(why);
  forget();
}

void CorrectedReader::forget() {
  paranoia_.reset();
  next_ = -1;
  has_last_ = false;
}

void CorrectedReader::defeat_cache(std::int32_t sector) {
  forget();
  if (cutoff_.reached()) return;
  cache_.defeat(sector);  // through the drive layer, which counts the sectors
}

}  // namespace tunecut::cdclip
