// The track's WAV file on a POSIX file system: a locked temporary beside the final name
// (base/sys), the one write loop, fsync, a size check, rename, and an fsync of the folder.
// Leftovers of killed copies are swept before a new one starts. On Linux the disk write of
// each written MiB starts at once, so little is left for the fsync to wait for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/sys/locked_temp.h"
#include "base/sys/write_all.h"
#include "cdclip/disc/failure.h"
#include "cdclip/output/track_file.h"
#include "cdclip/output/track_file_name.h"

namespace tunecut::cdclip {
namespace {

class PosixTrackFile final : public TrackFile {
 public:
  explicit PosixTrackFile(std::string final_name) : final_name_(std::move(final_name)) {
    const std::string pattern_text = temporary_name_pattern(final_name_);
    if (pattern_text.empty()) fail("'" + final_name_ + "' names no file");
    sys::sweep_abandoned_temps(folder_of(final_name_), sys::TempKind::file, is_temporary_wav_name);
    // Another copy's sweep may take the new file before it is locked; it is made anew.
    sys::LockedTemp temp = sys::make_locked_temp(pattern_text, sys::TempKind::file);
    if (temp.fd < 0 && temp.error != 0)
      fail("cannot create a file beside " + final_name_ + ": " + std::strerror(temp.error));
    if (temp.fd < 0) fail("cannot keep a file beside " + final_name_ + ": it is removed at once");
    fd_ = temp.fd;
    temp_name_ = std::move(temp.name);
    // mkstemp makes the file private; a WAV gets the usual rights, as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }

  ~PosixTrackFile() override { discard(); }

  void write(std::span<const std::uint8_t> bytes) override {
    write_here(bytes);
    written_ += bytes.size();
    start_writeback();
  }

  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // Through the one write loop; later appends go on at the file's end again.
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
      fail_errno("cannot write " + final_name_);
    write_here(bytes);
    if (::lseek(fd_, 0, SEEK_END) < 0) fail_errno("cannot write " + final_name_);
  }

  void read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got =
          ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail_errno("cannot read back " + final_name_);
      if (got == 0) fail("cannot read back " + final_name_ + ": it ends early");
      done += static_cast<std::size_t>(got);
    }
  }

  void finish(std::uint64_t expected_bytes) override { finish_as(final_name_, expected_bytes); }

  void finish_as(const std::string& name, std::uint64_t expected_bytes) override {
    if (::fsync(fd_) != 0) fail_errno("cannot write " + final_name_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail_errno("cannot check " + final_name_);
    if (static_cast<std::uint64_t>(st.st_size) != expected_bytes)
      fail(final_name_ + " holds " + std::to_string(st.st_size) + " bytes instead of " +
           std::to_string(expected_bytes));
    // Renamed while still locked, so no sweep takes it on the way; fsync has reported any
    // write error, so the close after it has none left to tell.
    if (::rename(temp_name_.c_str(), name.c_str()) != 0) fail_errno("cannot name the file " + name);
    finished_ = true;
    ::close(fd_);
    fd_ = -1;
    const int folder = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }

  void discard() noexcept override {
    if (finished_) return;
    // Unlinked before its lock goes with the close: a sweep never meets it unlocked.
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    temp_name_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Writes at the file's position through the one write loop.
  void write_here(std::span<const std::uint8_t> bytes) {
    const sys::WriteResult result = sys::write_all(
        fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!result.ok()) fail("cannot write " + final_name_ + ": " + std::strerror(result.error));
  }

  // Hands what was written since the last call to the disk, without waiting; the fsync in
  // finish() stays what makes the file durable and reports any error.
  void start_writeback() {
#ifdef __linux__
    constexpr std::uint64_t step = 1 << 20;
    if (written_ - handed_ < step) return;
    ::sync_file_range(fd_, static_cast<off_t>(handed_), static_cast<off_t>(written_ - handed_),
                      SYNC_FILE_RANGE_WRITE);
    handed_ = written_;
#endif
  }

  [[noreturn]] void fail_errno(const std::string& what) const {
    const int error = errno;
    fail(what + ": " + std::strerror(error));
  }

  std::string final_name_;
  std::string temp_name_;
  int fd_ = -1;
  bool finished_ = false;
  std::uint64_t written_ = 0;  // bytes written
  std::uint64_t handed_ = 0;   // of those, bytes whose disk write has started
};

}  // namespace

std::unique_ptr<TrackFile> create_track_file(const std::string& final_name) {
  return std::make_unique<PosixTrackFile>(final_name);
}

}  // namespace tunecut::cdclip
