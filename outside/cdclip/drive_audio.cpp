// A drive's audio through libcdio-paranoia.
#include "outside/cdclip/drive_audio.h"

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <bit>
#include <cstring>

#include "outside/cdclip/cd_audio.h"
#include "outside/cdclip/cdio_messages.h"

namespace tunecut::cdclip {
namespace {

// What paranoia reported through its callback while reading the current sector. The
// callback has no room for a pointer of ours; cdclip reads one disc at a time.
struct ParanoiaEvents {
  int skips = 0;
  int read_errors = 0;
};
ParanoiaEvents paranoia_events;

void note_paranoia_event(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_SKIP) ++paranoia_events.skips;
  if (mode == PARANOIA_CB_READERR) ++paranoia_events.read_errors;
}

struct CloseDrive {
  void operator()(cdrom_drive_t* d) const { cdio_cddap_close_no_free_cdio(d); }
};
struct FreeParanoia {
  void operator()(cdrom_paranoia_t* p) const { cdio_paranoia_free(p); }
};

class ParanoiaDriveAudio final : public DriveAudio {
 public:
  ParanoiaDriveAudio(std::unique_ptr<cdrom_drive_t, CloseDrive> drive) : drive_(std::move(drive)) {
    paranoia_.reset(cdio_paranoia_init(drive_.get()));
    // Full correction, but a sector that stays unreadable after max_retries is given up
    // (and reported) instead of being retried for ever.
    cdio_paranoia_modeset(paranoia_.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  }

  lsn_t track_first_sector(track_t track) const override {
    return cdio_cddap_track_firstsector(drive_.get(), track);
  }
  lsn_t track_last_sector(track_t track) const override {
    return cdio_cddap_track_lastsector(drive_.get(), track);
  }
  bool set_speed(int speed) override { return cdio_cddap_speed_set(drive_.get(), speed) == 0; }

  SectorsRead read_corrected(std::int32_t sector, std::int32_t count,
                             std::span<std::uint8_t> out) override {
    if (sector != next_sector_) {
      cdio_paranoia_seek(paranoia_.get(), sector, SEEK_SET);
      next_sector_ = sector;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      paranoia_events = {};
      clear_library_message();
      const std::int16_t* samples =
          cdio_paranoia_read_limited(paranoia_.get(), note_paranoia_event, max_retries);
      if (!samples) {
        next_sector_ = -1;
        return {i, ReadFault::unreadable, last_library_message()};
      }
      if (paranoia_events.skips > 0) {
        next_sector_ = -1;
        return {i, ReadFault::skipped,
                std::to_string(paranoia_events.read_errors) + " read errors"};
      }
      std::uint8_t* to = out.data() + sector_bytes(i);
      // Paranoia hands out samples in the machine's order; the file wants little-endian.
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, samples, bytes_per_sector);
      } else {
        for (std::size_t w = 0; w < bytes_per_sector / 2; ++w) {
          const auto v = static_cast<std::uint16_t>(samples[w]);
          to[2 * w] = v & 0xff;
          to[2 * w + 1] = v >> 8;
        }
      }
      ++next_sector_;
    }
    return {count, ReadFault::none, {}};
  }

 private:
  // Freed in reverse order: paranoia, then its drive.
  std::unique_ptr<cdrom_drive_t, CloseDrive> drive_;
  std::unique_ptr<cdrom_paranoia_t, FreeParanoia> paranoia_;
  std::int32_t next_sector_ = -1;
};

}  // namespace

std::unique_ptr<DriveAudio> open_drive_audio(CdIo_t* cdio, const std::string& name,
                                             std::string* error) {
  std::unique_ptr<cdrom_drive_t, CloseDrive> drive(
      cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr));
  if (!drive) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
  // CD audio is little-endian. Paranoia would otherwise guess the order from the audio
  // itself, and a wrong guess swaps every sample of a correct read.
  drive->bigendianp = 0;
  if (cdio_cddap_open(drive.get()) != 0) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  return std::make_unique<ParanoiaDriveAudio>(std::move(drive));
}

}  // namespace tunecut::cdclip
