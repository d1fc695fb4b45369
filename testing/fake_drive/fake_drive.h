// A CD drive for the tests: a device node in a test's folder, a disc image behind it, and
// a preload library that answers libcdio's Linux driver in the drive's place, with the
// read faults a test chooses. Run a program with env() and it reads the node as a drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tunecut::testing {

// What goes wrong with some sectors of the disc. Sectors are numbered as on the disc
// (LBA: the first sector of track 1 is 0).
enum class SectorFaultKind {
  unreadable,         // MEDIUM ERROR for the first `tries` reads (for ever when tries is 0)
  wrong_first_reads,  // wrong bytes on the first `tries` reads, right from then on
  wrong_same,         // wrong bytes, the same wrong bytes on every read
  wrong_random,       // wrong bytes, different ones on every read
};

struct SectorFault {
  SectorFaultKind kind = SectorFaultKind::unreadable;
  std::int32_t first_sector = 0;
  std::int32_t count = 1;  // sectors from first_sector on
  int tries = 0;
};

struct DriveFaults {
  // Samples (stereo frames); +N: the drive hands out the disc's samples N later, as the
  // published drive-offset lists give it.
  int read_offset = 0;
  // A share (0..1) of the READ CD commands starts up to jitter_max_samples early or late.
  double jitter_share = 0;
  int jitter_max_samples = 0;
  // A share of the READ CD commands loses up to drop_max_samples samples at a point in the
  // transfer: what follows comes that many samples late, the transfer keeps its length.
  double drop_share = 0;
  int drop_max_samples = 0;
  std::vector<SectorFault> sectors;
  std::uint64_t seed = 1;  // of the jitter, the drops and the random wrong bytes
};

enum class C2Support {
  honest,     // page 2A offers C2 pointers; their bits mark every wrong byte
  absent,     // page 2A offers none; a READ CD asking for them is refused
  never_set,  // page 2A offers them, but their bits are never set
};

struct FakeDriveSetup {
  std::string vendor = "TUNECUT";    // INQUIRY, 8 characters at most
  std::string model = "FAKE DRIVE";  // 16 at most
  std::string revision = "1.0";      // 4 at most
  C2Support c2 = C2Support::honest;
  // The drive's cache, in sectors (0: none). A read of sectors all in the cache is
  // answered from it, as first read (wrong bytes stay wrong); a read that reaches any
  // other sector reads the disc, and the cache then holds the last cache_sectors sectors
  // of that read. READ(10)/READ(12) with FUA set always read the disc.
  int cache_sectors = 0;
  // A read that starts more than this many sectors away from where the last read ended
  // counts as a far seek.
  int far_seek_sectors = 1000;
  // Reads before the first sector (lead-in, down to -150) and past the last one (lead-out,
  // up to 100 sectors on): with false, ILLEGAL REQUEST / LOGICAL BLOCK ADDRESS OUT OF RANGE.
  bool overread_lead_in = false;
  bool overread_lead_out = false;
};

// What the drive has done, as counted by every process that read it so far.
struct DriveCounts {
  std::int64_t read_commands = 0;  // READ CD / READ(10) / READ(12) / CDROMREADAUDIO
  std::int64_t sectors_read = 0;   // sectors transferred by them (refused ones do not count)
  std::int64_t disc_reads = 0;     // sectors of them read from the disc, not from the cache
  std::int64_t far_seeks = 0;
  std::int64_t medium_errors = 0;  // reads refused with MEDIUM ERROR
};

class FakeDrive {
 public:
  // Why no fake drive can be made here (not root, mknod refused); nullopt when it can.
  static std::optional<std::string> unavailable_reason();

  // Makes the node, the configuration and the count file in `folder`; the disc is the
  // CUE/BIN image `cue` (as make_disc_image writes it). Throws std::runtime_error.
  FakeDrive(const std::filesystem::path& folder, const std::filesystem::path& cue,
            const DriveFaults& faults, const FakeDriveSetup& setup = {});

  std::string node() const;  // the device path, for CDCLIP_DEVICE or cd-paranoia -d
  // LD_PRELOAD, the configuration's variable and CDCLIP_DEVICE, for ProgramRun::env.
  std::map<std::string, std::optional<std::string>> env() const;

  DriveCounts counts() const;
  std::int64_t sectors_read() const { return counts().sectors_read; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path node_;
  std::filesystem::path config_;
  std::filesystem::path counts_;
};

}  // namespace tunecut::testing
