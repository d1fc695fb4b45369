// The fake CD drive's configuration: the disc's track table, the read faults and the
// drive's features, written by a test as a small text file and read back by the preload
// library; and the counts the library keeps of what it was asked to read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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
  // Samples (stereo frames); +N: the drive hands out the disc's samples N later (sample
  // p of what it delivers is the disc's sample p - N), as the published drive-offset
  // lists give it: a reader corrects it by taking the delivered samples N later.
  int read_offset = 0;
  // A share (0..1) of the read commands starts up to jitter_max_samples early or late.
  double jitter_share = 0;
  int jitter_max_samples = 0;
  // A share of the read commands loses 1 to drop_max_samples samples at a point in the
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
  // Page 2A's "CD-DA stream is accurate" bit.
  bool accurate_stream = true;
  // The drive's cache: cache_segments segments, each holding one run of up to
  // cache_sectors sectors as they were delivered (cache_sectors 0: no cache). A read wholly
  // inside a segment is answered from it, as the sectors were first delivered (wrong bytes
  // stay wrong, no fault counts a try); any other read goes to the disc. A disc read that
  // starts inside a segment's run or right after it continues that run (the segment keeps
  // its last cache_sectors sectors); any other fills the least recently used segment in
  // place of what it held. With one segment (the default), one read far away, or of any
  // sector outside the run, flushes the cache. A medium error empties every segment.
  // READ(10)/READ(12) with FUA set read the disc, unless fua_ignored.
  int cache_sectors = 0;
  int cache_segments = 1;
  bool fua_ignored = false;
  // Page 2A's buffer size, in KB; -1: the cache's own size (rounded up; 0 without a
  // cache). Another value models a drive that does not tell (0) or tells too little.
  int buffer_kb = -1;
  // A read that starts more than this many sectors away from where the last one ended
  // counts as a far seek.
  int far_seek_sectors = 1000;
  // Reads before the first sector (lead-in, down to -150) and past the last one (into
  // the lead-out, up to 100 sectors): refused with ILLEGAL REQUEST / LOGICAL BLOCK
  // ADDRESS OUT OF RANGE unless allowed. Samples from outside the program area (a read
  // offset, the lead-in, the lead-out) are silence.
  bool overread_lead_in = false;
  bool overread_lead_out = false;
  // READ CD's formatted Q sub-channel (selection 010b): refused with ILLEGAL REQUEST /
  // INVALID FIELD IN CDB unless offered. A share of the frames comes with a bad CRC (a
  // new draw on every read), and the Q may lag the audio: the frame delivered with sector
  // s is the one of sector s - q_lag_sectors.
  bool subchannel_q = true;
  double q_crc_error_share = 0;
  int q_lag_sectors = 0;
};

// What the drive has done, as counted by every process that read it so far.
struct DriveCounts {
  std::int64_t read_commands = 0;  // READ CD / READ(10) / READ(12) / CDROMREADAUDIO
  std::int64_t sectors_read = 0;   // sectors delivered by them (refused ones do not count)
  std::int64_t disc_reads = 0;     // sectors of them read from the disc, not the cache
  std::int64_t far_seeks = 0;
  std::int64_t medium_errors = 0;  // reads refused with MEDIUM ERROR
  std::int64_t subchannel_reads = 0;
  // READ SUB-CHANNEL, READ TOC of CD-TEXT and CDROM_GET_MCN: what the disc says of itself
  std::int64_t disc_queries = 0;  // READ CD commands asking for a sub-channel, refused ones too
};

struct DiscTrack {
  int number = 1;
  bool audio = true;
  std::int32_t first_sector = 0;
  std::int32_t length_sectors = 0;
  // Sectors of its pregap (INDEX 00) right before first_sector; their Q names this track.
  std::int32_t pregap_sectors = 0;
};

// What the disc says of itself beside its audio: the catalog number (READ SUB-CHANNEL and
// CDROM_GET_MCN), the ISRCs (READ SUB-CHANNEL), the flags of the TOC entries, and CD-TEXT
// (READ TOC format 5, one block in ASCII). Texts are keyed by track number, 0 for the disc.
struct DiscText {
  std::string mcn;                   // 13 digits, or empty: none
  std::map<int, std::string> isrcs;  // 12 characters each
  std::map<int, bool> pre_emphasis;  // tracks recorded with pre-emphasis
  std::map<int, bool> copy_permitted;
  std::map<int, std::string> titles;
  std::map<int, std::string> performers;
  std::map<int, std::string> songwriters;
};

struct DriveConfig {
  std::string bin;     // the image's data file: sector 0 of the disc at byte 0
  std::string node;    // the device node that the library answers for
  std::string counts;  // where the library writes DriveCounts after every read
  std::vector<DiscTrack> tracks;
  // Where the disc's last session starts (CDROMMULTISESSION), as a sector; 0: one session.
  std::int32_t last_session_sector = 0;
  DriveFaults faults;
  FakeDriveSetup setup;
  DiscText text;
};

// The words of the configuration file for a sector fault's kind and for C2 support.
const char* sector_fault_name(SectorFaultKind kind);
const char* c2_support_name(C2Support c2);

// The configuration as the library's text file: one "key value" line each. read_config
// throws std::runtime_error naming the line it cannot read.
std::string format_config(const DriveConfig& config);
DriveConfig read_config(std::string_view text);

std::string format_counts(const DriveCounts& counts);
DriveCounts read_counts(std::string_view text);  // missing or unreadable lines: 0

// The track table of a cue sheet as make_disc_image writes it (one BINARY file, TRACK and
// INDEX 00 and INDEX 01 lines), the last track ending with the data file of `bin_bytes`
// bytes.
std::vector<DiscTrack> cue_tracks(std::string_view cue, std::uint64_t bin_bytes);
// Where the last session of such a sheet starts: the INDEX 01 of the first track after
// its last 'REM SESSION nn' of a session from 2 on; 0 when it has one session.
std::int32_t cue_last_session(std::string_view cue);
// The data file that the cue sheet names.
std::string cue_bin_name(std::string_view cue);

}  // namespace tunecut::testing
