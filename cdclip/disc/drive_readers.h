// What a CD drive offers the secure copy: its name, and its readers: the drive's own
// stream (with C2 pointers where it gives them) where the drive says that stream is
// accurate, and reads with paranoia's overlap checks for a stream that slips.
#pragma once

#include <chrono>
#include <string>

#include "cdclip/disc/sector_reader.h"

namespace tunecut::cdclip {

class DriveReaders {
 public:
  virtual ~DriveReaders() = default;
  // 'VENDOR MODEL REVISION', as the drive names itself.
  virtual std::string identity() const = 0;
  // The vendor and the product of the drive's INQUIRY answer, without the blanks around
  // them, as the drive offset list names drives; empty when the drive does not tell.
  virtual std::string vendor() const { return {}; }
  virtual std::string model() const { return {}; }
  // Plain reads of the drive's stream; nullptr when the drive does not say that its
  // stream is accurate.
  virtual SectorReader* stream_reader() = 0;
  // Plain reads of the drive's stream whether or not the drive says it is accurate, with C2
  // pointers where it gives them: for the checks of where reads land and of C2 flags
  // beside paranoia's reads; nullptr when there are none.
  virtual SectorReader* plain_reader() = 0;
  // Reads corrected by paranoia's overlap checks.
  virtual SectorReader& corrected_reader() = 0;
  // From `deadline` on every read of the drive fails at once, and paranoia ends its
  // retries: the copy ends at its time limit, not when the drive or paranoia gives up.
  virtual void set_deadline(std::chrono::steady_clock::time_point deadline) = 0;
};

}  // namespace tunecut::cdclip
