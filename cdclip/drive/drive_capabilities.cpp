// Asks a drive for its name, its capabilities page, a trial read with C2 pointers and one
// with FUA.
#include "cdclip/drive/drive_capabilities.h"

#include <cdio/mmc_cmds.h>

#include <cstdint>
#include <vector>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/sector_reader.h"
#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/fua_read.h"

namespace tunecut::cdclip {
namespace {

std::string trimmed(const char* text) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// What page 2A says, and the trial read with C2 pointers.
StreamCapabilities page_capabilities(CdIo_t* cdio, lsn_t trial_sector) {
  std::uint8_t page[256] = {};
  clear_library_message();
  if (mmc_mode_sense_10(cdio, page, sizeof page, CDIO_MMC_CAPABILITIES_PAGE) != DRIVER_OP_SUCCESS)
    return {};
  // The mode parameter header (8 bytes) and any block descriptors come first.
  const std::size_t at = 8 + (static_cast<std::size_t>(page[6]) << 8 | page[7]);
  if (at + 14 > sizeof page || (page[at] & 0x3f) != CDIO_MMC_CAPABILITIES_PAGE) return {};
  StreamCapabilities caps;
  caps.accurate = (page[at + 5] & 0x02) != 0;
  // Bytes 12 and 13 of the page; a page too short to hold them tells none.
  if (page[at + 1] >= 12) caps.buffer_kb = page[at + 12] << 8 | page[at + 13];
  const bool offers_c2 = (page[at + 5] & 0x10) != 0;
  if (offers_c2) {
    std::vector<std::uint8_t> trial(bytes_per_sector + c2_bytes_per_sector);
    caps.c2 = mmc_read_cd(cdio, trial.data(), trial_sector, CDIO_MMC_READ_TYPE_CDDA, false, false,
                          0, true, false, 1, 0, static_cast<std::uint16_t>(trial.size()),
                          1) == DRIVER_OP_SUCCESS;
  }
  return caps;
}

}  // namespace

std::string DriveName::identity() const {
  if (vendor.empty() && model.empty() && revision.empty()) return "(unnamed)";
  return vendor + " " + model + " " + revision;
}

DriveName drive_name(CdIo_t* cdio) {
  cdio_hwinfo_t hw{};
  if (!cdio_get_hwinfo(cdio, &hw)) return {};
  return {trimmed(hw.psz_vendor), trimmed(hw.psz_model), trimmed(hw.psz_revision)};
}

StreamCapabilities stream_capabilities(CdIo_t* cdio, lsn_t trial_sector) {
  StreamCapabilities caps = page_capabilities(cdio, trial_sector);
  caps.fua = fua_reads_work(cdio, trial_sector);
  clear_library_message();  // a drive that refuses the trial is no fault
  return caps;
}

}  // namespace tunecut::cdclip
