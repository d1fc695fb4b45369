// Opens a drive's audio through libcdio-paranoia's drive layer, loaded when the first drive
// is opened, and puts the secure copy's readers together over it.
#include "cdclip/drive/drive_audio.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/drive/cache_defeat.h"
#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/corrected_reader.h"
#include "cdclip/drive/drive_capabilities.h"
#include "cdclip/drive/drive_read_route.h"
#include "cdclip/drive/drive_stream_reader.h"
#include "cdclip/drive/fua_read.h"
#include "cdclip/drive/paranoia_library.h"

namespace tunecut::cdclip {
namespace {

// The program area's sectors: on a disc with a data session the audio ends before the
// session's gap.
std::int32_t audio_sectors(const cdrom_drive_t& drive) {
  lsn_t sectors = cdio_get_track_lsn(drive.p_cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (drive.audio_last_sector != CDIO_INVALID_LSN && drive.audio_last_sector + 1 < sectors)
    sectors = drive.audio_last_sector + 1;
  return sectors;
}

// The drive layer's reads passed on, each told to the drive's CacheDefeat.
class NotedReads final : public DriveReadTarget {
 public:
  NotedReads(DriveReadTarget& to, CacheDefeat& cache) : to_(to), cache_(cache) {}
  NotedReads(const NotedReads&) = delete;
  NotedReads& operator=(const NotedReads&) = delete;
  virtual ~NotedReads() = default;
  long drive_read(void* buffer, lsn_t begin, long sectors) override {
    const long read = to_.drive_read(buffer, begin, sectors);
    if (read > 0) cache_.note_read(begin, static_cast<std::int32_t>(read));
    return read;
  }

 private:
  DriveReadTarget& to_;
  CacheDefeat& cache_;
};

class ParanoiaDriveAudio final : public DriveAudio, private DriveReadTarget {
 public:
  ParanoiaDriveAudio(DriveHandle drive, DriveAudioSetup setup)
      : drive_(std::move(drive)),
        replacement_(std::move(setup.read_audio)),
        cutoff_(std::move(setup.stop)),
        disc_sectors_(audio_sectors(*drive_)),
        cache_(std::max<lsn_t>(drive_->audio_first_sector, 0), disc_sectors_,
               [this](std::int32_t first, std::int32_t count) { return far_read(first, count); }),
        noted_(*this, cache_),
        route_(drive_.get(), noted_),
        corrected_(drive_.get(), disc_sectors_, asked_, cache_, cutoff_) {
    if (!setup.is_drive) return;
    CdIo_t* cdio = drive_->p_cdio;
    name_ = drive_name(cdio);
    const lsn_t trial = drive_->audio_first_sector >= 0 ? drive_->audio_first_sector : 0;
    const StreamCapabilities caps = stream_capabilities(cdio, trial);
    cache_.set_buffer_kb(caps.buffer_kb);
    cache_.note_read(trial, 1);
    fua_ = caps.fua;
    stream_ =
        std::make_unique<DriveStreamReader>(cdio, disc_sectors_, caps.c2, fua_, cache_, cutoff_);
    stream_accurate_ = caps.accurate;
  }
  ~ParanoiaDriveAudio() override {
    if (fua_) end_fua_reads(drive_->p_cdio);
  }
  ParanoiaDriveAudio(const ParanoiaDriveAudio&) = delete;
  ParanoiaDriveAudio& operator=(const ParanoiaDriveAudio&) = delete;

  lsn_t track_first_sector(track_t track) const override {
    return paranoia_library().cdio_cddap_track_firstsector(drive_.get(), track);
  }
  lsn_t track_last_sector(track_t track) const override {
    return paranoia_library().cdio_cddap_track_lastsector(drive_.get(), track);
  }
  bool set_speed(int speed) override {
    return paranoia_library().cdio_cddap_speed_set(drive_.get(), speed) == 0;
  }

  std::string identity() const override { return name_.identity(); }
  std::string vendor() const override { return name_.vendor; }
  std::string model() const override { return name_.model; }
  SectorReader* stream_reader() override { return stream_accurate_ ? stream_.get() : nullptr; }
  SectorReader* plain_reader() override { return stream_.get(); }
  SectorReader& corrected_reader() override { return corrected_; }
  void set_deadline(std::chrono::steady_clock::time_point deadline) override {
    cutoff_.set_deadline(deadline);
  }

 private:
  // A read of the cache's defeat, through the drive layer as paranoia's reads go.
  bool far_read(std::int32_t first, std::int32_t count) {
    std::vector<std::uint8_t> scratch(sector_bytes(count));
    far_reading_ = true;  // a read that is to fill the cache is made without FUA
    const bool read = drive_->read_audio(drive_.get(), scratch.data(), first, count) == count;
    far_reading_ = false;
    return read;
  }

  // Every read of the drive layer, paranoia's and the corrected reader's own.
  long drive_read(void* buffer, lsn_t begin, long sectors) override {
    // After Ctrl-C, past the deadline, or once paranoia gave up on the sector it reads,
    // every read fails at once, and as a medium that is gone: that is the one failure on
    // which paranoia ends its read (it returns no audio) instead of retrying, then filling
    // in silence or unchecked audio where it skips.
    if (cutoff_.reached() || corrected_.gave_up_on_sector()) {
      errno = ENOMEDIUM;
      return -1;
    }
    errno = 0;  // a refused read's ENOMEDIUM must not end paranoia's next read
    if (replacement_) {
      // The drive layer reads at most nsectors at a time, and its buffers hold no more.
      if (drive_->nsectors > 0) sectors = std::min<long>(sectors, drive_->nsectors);
      asked_ += sectors;
      return std::min(replacement_(buffer, begin, sectors), sectors);
    }
    // Paranoia's reads that must come from the disc bypass the drive's cache where it lets
    // them (a read that only empties the cache is made as ever).
    if (fua_ && buffer && !far_reading_ && corrected_.reads_from() != ReadFrom::anywhere &&
        begin >= 0 && sectors > 0) {
      if (drive_->nsectors > 0) sectors = std::min<long>(sectors, drive_->nsectors);
      sectors = std::min<long>(sectors, disc_sectors_ - begin);
      if (sectors > 0) {
        asked_ += sectors;
        const auto count = static_cast<std::int32_t>(sectors);
        return read_fua(drive_->p_cdio, begin, count,
                        std::span(static_cast<std::uint8_t*>(buffer), sector_bytes(count)))
                   ? sectors
                   : (errno = EIO, -1);
      }
    }
    asked_ += sectors;
    return route_.library_read(buffer, begin, sectors);
  }

  // Destroyed in reverse order: the readers, then the route, then the drive they read.
  DriveHandle drive_;
  ReadAudio replacement_;
  ReadCutoff cutoff_;
  std::int32_t disc_sectors_;
  std::int64_t asked_ = 0;
  DriveName name_;
  CacheDefeat cache_;
  NotedReads noted_;
  DriveReadRoute route_;
  CorrectedReader corrected_;
  std::unique_ptr<DriveStreamReader> stream_;  // a drive's plain reads; none for an image
  bool stream_accurate_ = false;               // page 2A: the drive's stream is accurate
  bool fua_ = false;                           // the drive takes reads with FUA
  bool far_reading_ = false;                   // in a far read of the cache's defeat
};

}  // namespace

std::unique_ptr<DriveAudio> open_drive_audio(CdIo_t* cdio, const std::string& name,
                                             std::string* error, DriveAudioSetup setup) {
  const ParanoiaLibrary& library = paranoia_library();
  if (!library.error.empty()) {
    *error = "cannot read audio from " + name + ": " + library.error;
    return nullptr;
  }
  DriveHandle drive(library.cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr));
  if (!drive) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  library.cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
  // CD audio is little-endian. Paranoia would otherwise guess the order from the audio
  // itself, and a wrong guess swaps every sample of a correct read.
  drive->bigendianp = 0;
  if (library.cdio_cddap_open(drive.get()) != 0) {
    *error = with_library_message("cannot read audio from " + name);
    return nullptr;
  }
  return std::make_unique<ParanoiaDriveAudio>(std::move(drive), std::move(setup));
}

}  // namespace tunecut::cdclip
