// Opens a drive's audio through libcdio-paranoia's drive layer, loaded when the first drive
// is opened, and puts the secure copy's readers together over it.
#include "cdclip/drive/drive_audio.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/corrected_reader.h"
#include "cdclip/drive/drive_capabilities.h"
#include "cdclip/drive/drive_read_route.h"
#include "cdclip/drive/drive_stream_reader.h"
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

class ParanoiaDriveAudio final : public DriveAudio, private DriveReadTarget {
 public:
  ParanoiaDriveAudio(DriveHandle drive, DriveAudioSetup setup)
      : drive_(std::move(drive)),
        replacement_(std::move(setup.read_audio)),
        cutoff_(std::move(setup.stop)),
        disc_sectors_(audio_sectors(*drive_)),
        route_(drive_.get(), *this),
        corrected_(drive_.get(), disc_sectors_, asked_, cutoff_) {
    if (!setup.is_drive) return;
    CdIo_t* cdio = drive_->p_cdio;
    identity_ = drive_identity(cdio);
    const lsn_t trial = drive_->audio_first_sector >= 0 ? drive_->audio_first_sector : 0;
    const StreamCapabilities caps = stream_capabilities(cdio, trial);
    if (caps.accurate)
      stream_ = std::make_unique<DriveStreamReader>(cdio, disc_sectors_, caps.c2, cutoff_);
  }

  lsn_t track_first_sector(track_t track) const override {
    return paranoia_library().cdio_cddap_track_firstsector(drive_.get(), track);
  }
  lsn_t track_last_sector(track_t track) const override {
    return paranoia_library().cdio_cddap_track_lastsector(drive_.get(), track);
  }
  bool set_speed(int speed) override {
    return paranoia_library().cdio_cddap_speed_set(drive_.get(), speed) == 0;
  }

  std::string identity() const override { return identity_; }
  SectorReader* stream_reader() override { return stream_.get(); }
  SectorReader& corrected_reader() override { return corrected_; }
  void set_deadline(std::chrono::steady_clock::time_point deadline) override {
    cutoff_.set_deadline(deadline);
  }

 private:
  // Every read of the drive layer, paranoia's and the corrected reader's own.
  long drive_read(void* buffer, lsn_t begin, long sectors) override {
    // After Ctrl-C or past the deadline every read fails at once, and as a medium that is
    // gone: that is the one failure on which paranoia ends its read (it returns no audio)
    // instead of retrying, then filling in silence or unchecked audio where it skips.
    if (cutoff_.reached()) {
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
    asked_ += sectors;
    return route_.library_read(buffer, begin, sectors);
  }

  // Destroyed in reverse order: the readers, then the route, then the drive they read.
  DriveHandle drive_;
  ReadAudio replacement_;
  ReadCutoff cutoff_;
  std::int32_t disc_sectors_;
  std::int64_t asked_ = 0;
  std::string identity_ = "(unnamed)";
  DriveReadRoute route_;
  CorrectedReader corrected_;
  std::unique_ptr<DriveStreamReader> stream_;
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
