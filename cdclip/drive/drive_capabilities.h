// What a CD drive says of itself: its name, and from its MMC capabilities page (2A) whether
// its own stream is accurate, whether it gives C2 error pointers, which a trial READ CD
// confirms (some drives offer them in page 2A and refuse them), its buffer's size, and
// whether it takes reads that bypass its cache (a trial READ(12) with FUA).
#pragma once

#include <cdio/cdio.h>

#include <string>

namespace tunecut::cdclip {

struct DriveName {
  std::string vendor, model, revision;  // without the blanks around them
  // 'VENDOR MODEL REVISION'; "(unnamed)" for a drive that does not name itself.
  std::string identity() const;
};

// The drive's name from its INQUIRY answer; all empty when it does not give one.
DriveName drive_name(CdIo_t* cdio);

struct StreamCapabilities {
  bool accurate = false;  // page 2A: the stream is accurate
  bool c2 = false;        // page 2A offers C2 pointers and a trial read with them succeeds
  int buffer_kb = 0;      // page 2A's buffer size; 0 when the drive tells none
  // A trial read with FUA at 2352-byte blocks succeeds; the blocks stay set (see fua_read.h).
  bool fua = false;
};

// The drive's word on its stream; the trial read with C2, of `trial_sector`, is made only
// when page 2A offers C2 pointers; the trial read with FUA, of the same sector, always.
StreamCapabilities stream_capabilities(CdIo_t* cdio, lsn_t trial_sector);

}  // namespace tunecut::cdclip
