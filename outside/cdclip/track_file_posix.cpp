// The track's WAV file on a POSIX file system: mkstemp beside the final name, the one
// write loop, fsync, a size check, rename, and an fsync of the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/sys/write_all.h"
#include "outside/cdclip/failure.h"
#include "outside/cdclip/track_file.h"
#include "outside/cdclip/track_file_name.h"

namespace tunecut::cdclip {
namespace {

// Writes a track under a temporary name in the final name's folder and renames it once its bytes
// are synced and its size matches. The descriptor's position is shared state: appends go where it
// stands, so a write at an offset must put it back at the end. Until the rename succeeds,
// destruction discards the work.
class PosixTrackFile final : public TrackFile {
 public:
  explicit PosixTrackFile(std::string final_name) : final_name_(std::move(final_name)) {
    temp_name_ = temporary_name_pattern(final_name_);
    if (temp_name_.empty()) fail("'" + final_name_ + "' names no file");
    // mkostemp writes the chosen name into this buffer, which is why temp_name_ is taken from it
    // again afterwards.
    std::vector<char> pattern(temp_name_.begin(), temp_name_.end());
    pattern.push_back('\0');
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fail_errno("cannot create a file beside " + final_name_);
    temp_name_ = pattern.data();
    // mkstemp makes the file private; a WAV gets the usual rights, as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }

  ~PosixTrackFile() override { discard(); }

  void write(std::span<const std::uint8_t> bytes) override {
    const sys::WriteResult result = sys::write_all(
        fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!result.ok()) fail("cannot write " + final_name_ + ": " + std::strerror(result.error));
  }

  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // Through the one write loop; later appends go on at the file's end again.
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail_errno("cannot write " + final_name_);
    // Overwrites in place: 44 bytes at offset 0 replace the first 44, and the seek below keeps the
    // next append from landing at byte 44.
    write(bytes);
    if (::lseek(fd_, 0, SEEK_END) < 0) fail_errno("cannot write " + final_name_);
  }

  void finish(std::uint64_t expected_bytes) override { finish_as(final_name_, expected_bytes); }

  void finish_as(const std::string& name, std::uint64_t expected_bytes) override {
    // Synced before the rename, so that after a crash the new name does not stand for data that
    // never reached the disk.
    if (::fsync(fd_) != 0) fail_errno("cannot write " + final_name_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail_errno("cannot check " + final_name_);
    if (static_cast<std::uint64_t>(st.st_size) != expected_bytes)
      fail(final_name_ + " holds " + std::to_string(st.st_size) + " bytes instead of " +
           std::to_string(expected_bytes));
    const int fd = fd_;
    // Cleared before close, whose result may be an error even though the descriptor is gone;
    // discard() must not close that number again.
    fd_ = -1;
    if (::close(fd) != 0) fail_errno("cannot write " + final_name_);
    if (::rename(temp_name_.c_str(), name.c_str()) != 0) fail_errno("cannot name the file " + name);
    // Set right after the rename, since from here on discard() must leave the file alone.
    finished_ = true;
    // Syncing the folder makes the rename itself durable. It is best effort: the file is already
    // in place, so a failure here is not reported.
    const int folder = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }

  void discard() noexcept override {
    if (finished_) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    ::unlink(final_name_.c_str());
    temp_name_.clear();
  }

 private:
  [[noreturn]] void fail_errno(const std::string& what) {
    // Copied first, because building the message may change errno.
    const int error = errno;
    fail(what + ": " + std::strerror(error));
  }

  std::string final_name_;
  std::string temp_name_;
  int fd_ = -1;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<TrackFile> create_track_file(const std::string& final_name) {
  return std::make_unique<PosixTrackFile>(final_name);
}

}  // namespace tunecut::cdclip
