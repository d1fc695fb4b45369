// The track's WAV file on a POSIX file system: mkstemp beside the final name, locked with
// flock while written, the one write loop, fsync, a size check, rename, and an fsync of
// the folder. Leftovers of killed copies are swept before a new one starts. On Linux the
// disk write of each written MiB starts at once, so little is left for the fsync to wait for.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/sys/retry.h"
#include "base/sys/write_all.h"
#include "cdclip/disc/failure.h"
#include "cdclip/output/track_file.h"
#include "cdclip/output/track_file_name.h"

namespace tunecut::cdclip {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` in `folder` when it is a regular file of ours that nobody holds locked:
// what a copy that was killed left. A file still being written keeps its lock and stays.
void remove_if_abandoned(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named))
    ::unlinkat(folder, name, 0);
  ::close(fd);
}

void remove_abandoned_copies(const std::string& folder_name) {
  const int folder = ::open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;  // creating the file says what is wrong with the folder
  DIR* dir = ::fdopendir(::dup(folder));
  if (dir) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
      if (is_temporary_wav_name(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const auto& name : names) remove_if_abandoned(folder, name.c_str());
  }
  ::close(folder);
}

class PosixTrackFile final : public TrackFile {
 public:
  explicit PosixTrackFile(std::string final_name) : final_name_(std::move(final_name)) {
    const std::string pattern_text = temporary_name_pattern(final_name_);
    if (pattern_text.empty()) fail("'" + final_name_ + "' names no file");
    remove_abandoned_copies(folder_of(final_name_));
    // Another copy's sweep may take the new file between mkstemp and flock, while it is
    // still unlocked; the file is made anew until the locked one is still in the folder.
    for (int attempt = 1;; ++attempt) {
      std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
      pattern.push_back('\0');
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ < 0) fail_errno("cannot create a file beside " + final_name_);
      temp_name_ = pattern.data();
      // A file system without locks has no sweep either (it cannot lock what it finds),
      // so the file is written unlocked there.
      sys::retry_on_eintr([&] { return ::flock(fd_, LOCK_EX); });
      struct stat opened {
      }, named{};
      if (::fstat(fd_, &opened) == 0 && ::lstat(temp_name_.c_str(), &named) == 0 &&
          same_file(opened, named))
        break;
      ::close(fd_);
      fd_ = -1;
      temp_name_.clear();
      if (attempt == 10)
        fail("cannot keep a file beside " + final_name_ + ": it is removed at once");
    }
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
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail_errno("cannot write " + final_name_);
    write_here(bytes);
    if (::lseek(fd_, 0, SEEK_END) < 0) fail_errno("cannot write " + final_name_);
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

  [[noreturn]] void fail_errno(const std::string& what) {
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
