// Reads the formatted Q of a drive's sectors with libcdio's READ CD.
#include "cdclip/drive/drive_q_reads.h"

#include <cdio/mmc_cmds.h>

#include <cstring>

#include "cdclip/disc/cd_audio.h"
#include "cdclip/drive/cdio_messages.h"
#include "cdclip/drive/q_position.h"

namespace tunecut::cdclip {
namespace {

// One sector as the drive returns it: the audio first, then its Q.
constexpr std::size_t block_bytes = bytes_per_sector + q_bytes;

// Borrows the drive handle and never closes it. The buffer is kept between reads so that its
// memory can be reused.
class LibcdioQReads final : public QReads {
 public:
  explicit LibcdioQReads(CdIo_t* cdio) : cdio_(cdio) {}

  std::optional<std::vector<std::uint8_t>> read_q(std::int32_t first, std::int32_t count) override {
    // Nothing asked gives an empty result, not a failure, and keeps a negative count out of the
    // size computation below.
    if (count <= 0) return std::vector<std::uint8_t>();
    // Zeroing clears the Q of the previous read, so stale frames cannot pass for new ones.
    buffer_.assign(block_bytes * static_cast<std::size_t>(count), 0);
    // The 2 selects the formatted Q, and the block size passed must match that layout.
    const driver_return_code_t status = mmc_read_cd(
        cdio_, buffer_.data(), first, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true, false, 0, 2,
        static_cast<std::uint16_t>(block_bytes), static_cast<std::uint32_t>(count));
    clear_library_message();  // a drive without sub-channel reads is no fault of the copy
    if (status != DRIVER_OP_SUCCESS) return std::nullopt;
    std::vector<std::uint8_t> q(q_bytes * static_cast<std::size_t>(count));
    // Drops the audio and packs the Q together: sector 1's starts at block_bytes +
    // bytes_per_sector and lands at q_bytes.
    for (std::int32_t i = 0; i < count; ++i)
      std::memcpy(q.data() + q_bytes * static_cast<std::size_t>(i),
                  buffer_.data() + block_bytes * static_cast<std::size_t>(i) + bytes_per_sector,
                  q_bytes);
    return q;
  }

 private:
  CdIo_t* cdio_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<QReads> drive_q_reads(CdIo_t* cdio) {
  return std::make_unique<LibcdioQReads>(cdio);
}

}  // namespace tunecut::cdclip
