// A drive's audio through libcdio-paranoia, loaded when the first drive is opened.
#include "cdclip/drive/drive_audio.h"

#include <cdio/mmc_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/disc.h"
#include "cdclip/drive/cdio_messages.h"
#include "base/sys/loaded_library.h"

namespace tunecut::cdclip {
namespace {

// The drive layer and paranoia (libcdio_cdda and libcdio_paranoia), loaded when a drive
// is first opened for reading: a copy from a disc image file never uses them, and
// loading them at every start would cost each copy. Both need libcdio, which cdclip
// links: they bind to that copy of it, so a CdIo_t of cdclip's is theirs too.
struct Paranoia {
  decltype(&::cdio_cddap_identify_cdio) cdio_cddap_identify_cdio = nullptr;
  decltype(&::cdio_cddap_verbose_set) cdio_cddap_verbose_set = nullptr;
  decltype(&::cdio_cddap_open) cdio_cddap_open = nullptr;
  decltype(&::cdio_cddap_close_no_free_cdio) cdio_cddap_close_no_free_cdio = nullptr;
  decltype(&::cdio_cddap_track_firstsector) cdio_cddap_track_firstsector = nullptr;
  decltype(&::cdio_cddap_track_lastsector) cdio_cddap_track_lastsector = nullptr;
  decltype(&::cdio_cddap_speed_set) cdio_cddap_speed_set = nullptr;
  decltype(&::cdio_paranoia_init) cdio_paranoia_init = nullptr;
  decltype(&::cdio_paranoia_modeset) cdio_paranoia_modeset = nullptr;
  decltype(&::cdio_paranoia_seek) cdio_paranoia_seek = nullptr;
  decltype(&::cdio_paranoia_read_limited) cdio_paranoia_read_limited = nullptr;
  decltype(&::cdio_paranoia_free) cdio_paranoia_free = nullptr;
  std::string error;  // why they cannot be loaded; empty once loaded
};

const Paranoia& cdda_paranoia() {
  static const Paranoia loaded = [] {
    Paranoia p;
    p.error =
        sys::load_library({CDCLIP_CDDA_SONAME}, {TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_identify_cdio),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_verbose_set),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_open),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_close_no_free_cdio),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_track_firstsector),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_track_lastsector),
                                            TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_speed_set)});
    if (p.error.empty()) {
      p.error = sys::load_library({CDCLIP_PARANOIA_SONAME},
                             {TUNECUT_LIBRARY_SYMBOL(p, cdio_paranoia_init),
                              TUNECUT_LIBRARY_SYMBOL(p, cdio_paranoia_modeset),
                              TUNECUT_LIBRARY_SYMBOL(p, cdio_paranoia_seek),
                              TUNECUT_LIBRARY_SYMBOL(p, cdio_paranoia_read_limited),
                              TUNECUT_LIBRARY_SYMBOL(p, cdio_paranoia_free)});
    }
    return p;
  }();
  return loaded;
}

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

struct CloseDrive {
  void operator()(cdrom_drive_t* d) const { cdda_paranoia().cdio_cddap_close_no_free_cdio(d); }
};
struct FreeParanoia {
  void operator()(cdrom_paranoia_t* p) const { cdda_paranoia().cdio_paranoia_free(p); }
};

std::unique_ptr<cdrom_paranoia_t, FreeParanoia> new_paranoia(cdrom_drive_t* drive) {
  std::unique_ptr<cdrom_paranoia_t, FreeParanoia> paranoia(cdda_paranoia().cdio_paranoia_init(drive));
  // Full correction, but a sector that stays unreadable after max_retries is given up
  // (and reported) instead of being retried for ever.
  cdda_paranoia().cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  return paranoia;
}

// Reads `count` sectors from `sector` on through paranoia, keeping `*next` (the sector
// paranoia reads next, -1 when unknown) up to date.
SectorsRead paranoia_read(cdrom_paranoia_t* paranoia, std::int32_t sector, std::int32_t count,
                          std::span<std::uint8_t> out, std::int32_t* next) {
  if (sector != *next) {
    if (cdda_paranoia().cdio_paranoia_seek(paranoia, sector, SEEK_SET) == -1) {
      *next = -1;
      return {0, ReadFault::unreadable, "sector " + std::to_string(sector) + " lies outside the audio tracks"};
    }
    *next = sector;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    paranoia_events = {};
    clear_library_message();
    const std::int16_t* samples = cdda_paranoia().cdio_paranoia_read_limited(paranoia, note_paranoia_event, max_retries);
    if (!samples) {
      *next = -1;
      return {i, ReadFault::unreadable, last_library_message()};
    }
    if (paranoia_events.skips > 0) {
      *next = -1;
      return {i, ReadFault::skipped, std::to_string(paranoia_events.read_errors) + " read errors"};
    }
    copy_samples(samples, out.data() + sector_bytes(i));
    ++*next;
  }
  return {count, ReadFault::none, {}};
}

// What the drive says of itself in page 2A and a trial read.
struct Capabilities {
  bool page_read = false;
  bool accurate_stream = false;
  bool offers_c2 = false;
};

Capabilities read_capabilities(CdIo_t* cdio) {
  Capabilities caps;
  std::uint8_t page[256] = {};
  clear_library_message();
  if (mmc_mode_sense_10(cdio, page, sizeof page, CDIO_MMC_CAPABILITIES_PAGE) != DRIVER_OP_SUCCESS)
    return caps;
  // The mode parameter header (8 bytes) and any block descriptors come first.
  const std::size_t at = 8 + (static_cast<std::size_t>(page[6]) << 8 | page[7]);
  if (at + 6 > sizeof page || (page[at] & 0x3f) != CDIO_MMC_CAPABILITIES_PAGE) return caps;
  caps.page_read = true;
  caps.accurate_stream = (page[at + 5] & 0x02) != 0;
  caps.offers_c2 = (page[at + 5] & 0x10) != 0;
  return caps;
}

std::string trimmed(const char* text) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

class ParanoiaDriveAudio;
// The open drives by their drive layer's handle, for its read_audio pointer, which has
// no room for a pointer of ours.
std::map<const cdrom_drive_t*, ParanoiaDriveAudio*> open_drives;
long routed_read_audio(cdrom_drive_t* d, void* buffer, lsn_t begin, long sectors);

// The drive's stream by READ CD, C2 pointers included where the drive gives them.
class StreamReader final : public SectorReader {
 public:
  StreamReader(CdIo_t* cdio, std::int32_t disc_sectors, bool c2)
      : cdio_(cdio), disc_sectors_(disc_sectors), c2_(c2) {}

  std::int32_t disc_sectors() const override { return disc_sectors_; }
  bool gives_c2() const override { return c2_; }
  bool can_overread() const override { return true; }
  std::int64_t sectors_asked() const override { return asked_; }

  ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                  std::span<std::uint8_t> c2) override {
    asked_ += count;
    clear_library_message();
    if (!c2_) {
      if (mmc_read_cd(cdio_, audio.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                      false, 0, 0, bytes_per_sector, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
        return {false, read_error(first, count)};
      return {};
    }
    constexpr std::size_t block = bytes_per_sector + c2_bytes_per_sector;
    buffer_.resize(block * static_cast<std::size_t>(count));
    if (mmc_read_cd(cdio_, buffer_.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                    false, 1, 0, block, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
      return {false, read_error(first, count)};
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* from = buffer_.data() + block * static_cast<std::size_t>(i);
      std::memcpy(audio.data() + sector_bytes(i), from, bytes_per_sector);
      std::memcpy(c2.data() + static_cast<std::size_t>(i) * c2_bytes_per_sector,
                  from + bytes_per_sector, c2_bytes_per_sector);
    }
    return {};
  }

  // A read far from `sector`: a drive keeps one stretch of the disc in its cache.
  void defeat_cache(std::int32_t sector) override {
    const std::int32_t far = sector < disc_sectors_ / 2 ? disc_sectors_ - 1 : 0;
    std::uint8_t scratch[bytes_per_sector];
    ++asked_;
    mmc_read_cd(cdio_, scratch, far, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true, false, 0, 0,
                bytes_per_sector, 1);
  }

 private:
  static std::string read_error(std::int32_t first, std::int32_t count) {
    std::string text = "the drive could not read sectors " + std::to_string(first) + " to " +
                       std::to_string(first + count - 1);
    if (!last_library_message().empty()) text += ": " + last_library_message();
    return text;
  }

  CdIo_t* cdio_;
  std::int32_t disc_sectors_;
  bool c2_;
  std::int64_t asked_ = 0;
  std::vector<std::uint8_t> buffer_;
};

class ParanoiaDriveAudio final : public DriveAudio {
 public:
  ParanoiaDriveAudio(std::unique_ptr<cdrom_drive_t, CloseDrive> drive, DriveAudioSetup setup)
      : drive_(std::move(drive)), replacement_(std::move(setup.read_audio)), stop_(std::move(setup.stop)), corrected_(*this) {
    CdIo_t* cdio = drive_->p_cdio;
    disc_sectors_ = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    // On a disc with a data session the audio ends before the session's gap.
    if (drive_->audio_last_sector != CDIO_INVALID_LSN && drive_->audio_last_sector + 1 < disc_sectors_)
      disc_sectors_ = drive_->audio_last_sector + 1;
    library_read_ = drive_->read_audio;
    drive_->read_audio = routed_read_audio;
    open_drives[drive_.get()] = this;
    if (!setup.is_drive) return;
    cdio_hwinfo_t hw{};
    if (cdio_get_hwinfo(cdio, &hw)) {
      identity_ = trimmed(hw.psz_vendor) + " " + trimmed(hw.psz_model) + " " + trimmed(hw.psz_revision);
    }
    const Capabilities caps = read_capabilities(cdio);
    if (!caps.accurate_stream) return;
    bool c2 = false;
    if (caps.offers_c2) {
      // A trial read with C2 pointers: some drives offer them in page 2A and refuse them.
      std::vector<std::uint8_t> trial(bytes_per_sector + c2_bytes_per_sector);
      const lsn_t at = drive_->audio_first_sector >= 0 ? drive_->audio_first_sector : 0;
      c2 = mmc_read_cd(cdio, trial.data(), at, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true, false,
                       1, 0, static_cast<std::uint16_t>(trial.size()), 1) == DRIVER_OP_SUCCESS;
    }
    stream_ = std::make_unique<StreamReader>(cdio, disc_sectors_, c2);
  }

  ~ParanoiaDriveAudio() override {
    corrected_.close();
    drive_->read_audio = library_read_;
    open_drives.erase(drive_.get());
  }

  lsn_t track_first_sector(track_t track) const override {
    return cdda_paranoia().cdio_cddap_track_firstsector(drive_.get(), track);
  }
  lsn_t track_last_sector(track_t track) const override {
    return cdda_paranoia().cdio_cddap_track_lastsector(drive_.get(), track);
  }
  bool set_speed(int speed) override { return cdda_paranoia().cdio_cddap_speed_set(drive_.get(), speed) == 0; }

  std::string identity() const override { return identity_; }
  SectorReader* stream_reader() override { return stream_.get(); }
  SectorReader& corrected_reader() override { return corrected_; }

  long drive_read(void* buffer, lsn_t begin, long sectors) {
    // After Ctrl-C every read fails at once, so that paranoia gives up on its retries and
    // the copy stops at its next step instead of after them.
    if (stop_ && stop_()) return -1;
    if (replacement_) {
      // The drive layer reads at most nsectors at a time, and its buffers hold no more.
      if (drive_->nsectors > 0) sectors = std::min<long>(sectors, drive_->nsectors);
      asked_ += sectors;
      return std::min(replacement_(buffer, begin, sectors), sectors);
    }
    asked_ += sectors;
    return library_read_(drive_.get(), buffer, begin, sectors);
  }

 private:
  // Paranoia's reads for the secure copy: a fresh paranoia after each defeat of the
  // cache, so that no fragment of an earlier read stands in for a new one.
  class CorrectedReader final : public SectorReader {
   public:
    explicit CorrectedReader(ParanoiaDriveAudio& owner) : owner_(owner) {}
    void close() { paranoia_.reset(); }

    std::int32_t disc_sectors() const override { return owner_.disc_sectors_; }
    bool gives_c2() const override { return false; }
    bool can_overread() const override { return false; }
    std::int64_t sectors_asked() const override { return owner_.asked_; }

    ReadStatus read(std::int32_t first, std::int32_t count, std::span<std::uint8_t> audio,
                    std::span<std::uint8_t>) override {
      if (!paranoia_) {
        paranoia_ = new_paranoia(owner_.drive_.get());
        next_ = -1;
      }
      const SectorsRead got = paranoia_read(paranoia_.get(), first, count, audio, &next_);
      if (got.fault == ReadFault::none) return {};
      return {false, "sector " + std::to_string(first + got.sectors) +
                         (got.fault == ReadFault::skipped ? ": correction gave up" : "") +
                         (got.detail.empty() ? "" : " (" + got.detail + ")")};
    }

    void defeat_cache(std::int32_t sector) override {
      paranoia_.reset();
      const std::int32_t far = sector < disc_sectors() / 2 ? disc_sectors() - 1 : 0;
      std::uint8_t scratch[bytes_per_sector];
      owner_.drive_read(scratch, far, 1);
    }

   private:
    ParanoiaDriveAudio& owner_;
    std::unique_ptr<cdrom_paranoia_t, FreeParanoia> paranoia_;
    std::int32_t next_ = -1;
  };

  std::unique_ptr<cdrom_drive_t, CloseDrive> drive_;
  ReadAudio replacement_;
  StopCheck stop_;
  long (*library_read_)(cdrom_drive_t*, void*, lsn_t, long) = nullptr;
  std::int32_t disc_sectors_ = 0;
  std::int64_t asked_ = 0;
  std::string identity_ = "(unnamed)";
  std::unique_ptr<StreamReader> stream_;
  CorrectedReader corrected_;
};

long routed_read_audio(cdrom_drive_t* d, void* buffer, lsn_t begin, long sectors) {
  const auto it = open_drives.find(d);
  return it == open_drives.end() ? -1 : it->second->drive_read(buffer, begin, sectors);
}

}  // namespace

std::unique_ptr<DriveAudio> open_drive_audio(CdIo_t* cdio, const std::string& name,
                                             std::string* error, DriveAudioSetup setup) {
  if (!cdda_paranoia().error.empty()) {
    *error = "cannot read audio from " + name + ": " + cdda_paranoia().error;
    return nullptr;
  }
  std::unique_ptr<cdrom_drive_t, CloseDrive> drive(
      cdda_paranoia().cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr));
  if (!drive) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  cdda_paranoia().cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
  // CD audio is little-endian. Paranoia would otherwise guess the order from the audio
  // itself, and a wrong guess swaps every sample of a correct read.
  drive->bigendianp = 0;
  if (cdda_paranoia().cdio_cddap_open(drive.get()) != 0) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  return std::make_unique<ParanoiaDriveAudio>(std::move(drive), std::move(setup));
}

}  // namespace tunecut::cdclip
