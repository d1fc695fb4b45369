// The drive layer's reads of an open drive, routed to the drive's owner. The drive layer
// reads through the drive's read_audio pointer, which it calls with the drive's handle
// alone: there is no room for a pointer of ours, so the open routes are kept where the
// routed read finds its owner by that handle.
#pragma once

#include <cdio/paranoia/cdda.h>

namespace tunecut::cdclip {

// What receives the reads of a routed drive.
class DriveReadTarget {
 public:
  // Reads `sectors` audio sectors from `begin` into `buffer` (nullptr for a read that
  // only empties the drive's cache): the sectors read, or a negative number on failure.
  virtual long drive_read(void* buffer, lsn_t begin, long sectors) = 0;

 protected:
  ~DriveReadTarget() = default;
};

// While it lives, the drive layer's reads of `drive` go to `target`; `drive` and `target`
// outlive it, and it gives the drive layer its own read back when it ends.
class DriveReadRoute {
 public:
  DriveReadRoute(cdrom_drive_t* drive, DriveReadTarget& target);
  ~DriveReadRoute();
  DriveReadRoute(const DriveReadRoute&) = delete;
  DriveReadRoute& operator=(const DriveReadRoute&) = delete;

  // The drive layer's own read of the drive.
  long library_read(void* buffer, lsn_t begin, long sectors) const {
    return library_read_(drive_, buffer, begin, sectors);
  }

 private:
  static long routed_read(cdrom_drive_t* drive, void* buffer, lsn_t begin, long sectors);

  cdrom_drive_t* drive_;
  DriveReadTarget& target_;
  long (*library_read_)(cdrom_drive_t*, void*, lsn_t, long);
  DriveReadRoute* next_ = nullptr;  // the route opened before this one
};

}  // namespace tunecut::cdclip
