// The fake CD drive's behaviour without any system call: its configuration in, the answer
// to each MMC command (and to the CD-ROM ioctls that ask the same) out, the read faults
// applied and the reads counted. The preload library is a thin layer over it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "testing/fake_drive/drive_config.h"

namespace tunecut::testing {

inline constexpr std::int32_t fake_sector_bytes = 2352;
inline constexpr std::int32_t fake_sector_samples = 588;
inline constexpr std::int32_t c2_bytes = 294;  // one bit for each byte of a sector

// The bytes of the disc: byte 0 is the first byte of sector 0. Bytes outside the data
// file (lead-in, lead-out, past its end) are zero.
class DiscBytes {
 public:
  virtual ~DiscBytes() = default;
  virtual void read(std::int64_t first_byte, std::span<std::uint8_t> out) = 0;
};

// The end of a command, as the drive reports it: GOOD, or CHECK CONDITION with sense.
struct CommandStatus {
  bool good = true;
  std::uint8_t sense_key = 0;
  std::uint8_t asc = 0;
  std::uint8_t ascq = 0;
  std::optional<std::int32_t> information;  // the sector a MEDIUM ERROR names
  std::size_t transferred = 0;              // bytes written to the data buffer

  static CommandStatus ok(std::size_t bytes) { return {true, 0, 0, 0, {}, bytes}; }
  static CommandStatus check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) {
    return {false, key, asc, ascq, {}, 0};
  }
};

inline constexpr std::uint8_t sense_medium_error = 0x03;
inline constexpr std::uint8_t sense_illegal_request = 0x05;
inline constexpr std::uint8_t asc_unrecovered_read_error = 0x11;
inline constexpr std::uint8_t asc_invalid_command = 0x20;
inline constexpr std::uint8_t asc_lba_out_of_range = 0x21;
inline constexpr std::uint8_t asc_invalid_field_in_cdb = 0x24;
inline constexpr std::uint8_t asc_illegal_mode_for_track = 0x64;

// The 18 bytes of fixed-format sense data for a status.
std::vector<std::uint8_t> sense_bytes(const CommandStatus& status);

// What a read of audio sectors asks besides the audio.
enum class C2Request { none, pointers, pointers_and_block_error };

class FakeDriveModel {
 public:
  FakeDriveModel(DriveConfig config, std::unique_ptr<DiscBytes> disc);

  // One MMC command (a CDB of 6 to 12 bytes) with its data-in buffer.
  CommandStatus command(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);

  // The reading of `count` audio sectors from `lba` as READ CD (and CDROMREADAUDIO) does
  // it: 2352 bytes a sector, followed in each sector by its C2 bytes when asked (294,
  // or the 294, the block error byte and a pad byte), then its 16 bytes of formatted Q
  // when `with_q`. `fua` goes around the cache.
  CommandStatus read_audio(std::int32_t lba, std::int32_t count, C2Request c2, bool fua,
                           std::span<std::uint8_t> out, bool with_q = false);

  const std::vector<DiscTrack>& tracks() const { return config_.tracks; }
  std::int32_t lead_out() const;  // the first sector after the last track
  const DriveConfig& config() const { return config_; }
  // A track's CONTROL nibble in the TOC: data, pre-emphasis, copy permitted.
  std::uint8_t track_control(const DiscTrack& t) const;
  const DriveCounts& counts() const { return counts_; }
  void set_counts(const DriveCounts& counts) { counts_ = counts; }
  // One more question of what the disc says of itself, asked by an ioctl (CDROM_GET_MCN).
  void count_disc_query() { ++counts_.disc_queries; }

 private:
  struct Sector {
    std::vector<std::uint8_t> bytes;  // 2352
    std::vector<std::uint8_t> c2;     // 294
  };
  const DiscTrack* track_of(std::int32_t lba) const;
  CommandStatus read_from_disc(std::int32_t lba, std::int32_t count, std::vector<Sector>& out);
  std::uint64_t random(std::uint64_t salt);
  // The cache's answer to a read of [lba, lba + count): true with `out` filled when one
  // segment holds all of it.
  bool read_from_cache(std::int32_t lba, std::int32_t count, std::vector<Sector>& out);
  void keep_in_cache(std::int32_t lba, const std::vector<Sector>& sectors);
  int buffer_kb() const;  // page 2A's buffer size
  // The formatted Q delivered with sector `lba`, lagging and with CRC errors as set up.
  void put_q(std::int32_t lba, std::uint8_t* to);

  CommandStatus inquiry(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) const;
  CommandStatus mode_sense(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data,
                           bool ten) const;
  CommandStatus get_configuration(std::span<const std::uint8_t> cdb,
                                  std::span<std::uint8_t> data) const;
  CommandStatus read_toc(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) const;
  CommandStatus read_subchannel(std::span<const std::uint8_t> cdb,
                                std::span<std::uint8_t> data) const;
  CommandStatus read_disc_information(std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data) const;
  CommandStatus read_capacity(std::span<std::uint8_t> data) const;
  CommandStatus read_cd(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
  CommandStatus read_blocks(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data,
                            bool twelve);

  DriveConfig config_;
  std::unique_ptr<DiscBytes> disc_;
  DriveCounts counts_;
  std::uint64_t commands_ = 0;
  std::uint64_t q_frames_ = 0;            // Q frames delivered, for the draws of their CRC errors
  std::int32_t block_size_ = 2048;        // as MODE SELECT sets it, for READ(10)/READ(12)
  std::optional<std::int32_t> last_end_;  // where the last read ended
  std::map<std::int32_t, int> sector_reads_;  // reads so far of each faulty sector
  // One run of sectors of the cache, as delivered, and when it was last used.
  struct Segment {
    std::int32_t first = 0;
    std::vector<Sector> sectors;
    std::uint64_t used = 0;
  };
  std::vector<Segment> cache_;  // cache_segments of them
  std::uint64_t cache_uses_ = 0;
};

}  // namespace tunecut::testing
