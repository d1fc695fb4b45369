// Loads libcdio_cdda and libcdio_paranoia by the sonames that cdclip was built against.
#include "cdclip/drive/paranoia_library.h"

#include "base/sys/loaded_library.h"

namespace tunecut::cdclip {

// Fills one table of function pointers from two shared libraries and hands the same table to each
// caller. The handle deleters in the header call through it too. A failed load is reported as text
// in error, so a caller has to find error empty before it uses the pointers.
const ParanoiaLibrary& paranoia_library() {
  // The initializer runs once even when threads race to the first call, and a failure it records
  // is not retried.
  static const ParanoiaLibrary loaded = [] {
    ParanoiaLibrary p;
    p.error = sys::load_library({CDCLIP_CDDA_SONAME},
                                {TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_identify_cdio),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_verbose_set),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_open),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_close_no_free_cdio),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_track_firstsector),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_track_lastsector),
                                 TUNECUT_LIBRARY_SYMBOL(p, cdio_cddap_speed_set)});
    // Skipped after a failed first load, so that load's reason stays in error.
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

}  // namespace tunecut::cdclip
