// libcdio_cdda (the drive layer) and libcdio_paranoia, loaded when the first drive is
// opened, and the handles they hand out, closed through them.
#pragma once

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <memory>
#include <string>

namespace tunecut::cdclip {

// The functions of the drive layer and of paranoia that cdclip calls. Both libraries need
// libcdio, which cdclip links: they bind to that copy of it, so a CdIo_t of cdclip's is
// theirs too.
struct ParanoiaLibrary {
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

// Both libraries, loaded at the first call: a copy from a disc image file never makes it,
// and loading them at every start would cost each copy.
const ParanoiaLibrary& paranoia_library();

// A drive opened by the drive layer; the CdIo_t under it stays its caller's.
struct CloseDrive {
  void operator()(cdrom_drive_t* d) const { paranoia_library().cdio_cddap_close_no_free_cdio(d); }
};
using DriveHandle = std::unique_ptr<cdrom_drive_t, CloseDrive>;

struct FreeParanoia {
  void operator()(cdrom_paranoia_t* p) const { paranoia_library().cdio_paranoia_free(p); }
};
using ParanoiaHandle = std::unique_ptr<cdrom_paranoia_t, FreeParanoia>;

}  // namespace tunecut::cdclip
