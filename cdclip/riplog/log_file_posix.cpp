// Appends sealed records to cdclip.log under flock, and reads a log back.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/sys/retry.h"
#include "base/sys/write_all.h"
#include "cdclip/riplog/log_file.h"
#include "cdclip/riplog/rip_log.h"

namespace tunecut::cdclip {
namespace {

// The file's bytes from its start; false with errno set when a read fails.
bool read_all(int fd, std::string* text) {
  text->clear();
  char buffer[65536];
  for (off_t at = 0;;) {
    // pread takes its own offset, so reading starts at byte 0 wherever the descriptor stands; a
    // short read only moves `at` on, and a read of 0 bytes is the end.
    const ssize_t got = sys::retry_on_eintr([&] { return ::pread(fd, buffer, sizeof buffer, at); });
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

// Owns a descriptor and closes it on every way out of a function, which for the log also drops its
// lock. A negative number from a failed open is left alone. Copying is barred, as two owners would
// close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Takes the error as a number, so that errno is read at the failing call, before building the text
// or closing the descriptor can change it.
std::string why(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::string append_to_log(const std::string& path, const std::string& disc_record,
                          const std::string& track_record) {
  const Descriptor fd(sys::retry_on_eintr(
      [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }));
  if (fd.get() < 0) return why(path, errno);
  // Held until the descriptor closes.
  if (sys::retry_on_eintr([&] { return ::flock(fd.get(), LOCK_EX); }) != 0) return why(path, errno);
  std::string log;
  // Read only once the lock is held: the seal and the disc check both work from this text, and
  // another copy could append between an earlier read and the write.
  if (!read_all(fd.get(), &log)) return why(path, errno);
  const auto append = [&](const std::string& record) -> std::string {
    const std::string sealed = sealed_record(log, record);
    const sys::WriteResult result = sys::write_all(fd.get(), sealed);
    if (!result.ok()) {
      // No half record stays behind.
      if (result.written > 0)
        sys::retry_on_eintr([&] { return ::ftruncate(fd.get(), static_cast<off_t>(log.size())); });
      return why(path, result.error);
    }
    // Keeps the text in step with the file, so that the track record is sealed after the disc
    // record just written, and a failed track write is cut back to the end of that disc record.
    log += sealed;
    return {};
  };
  if (!disc_record.empty() && !is_last_disc(log, disc_record))
    if (std::string error = append(disc_record); !error.empty()) return error;
  if (!track_record.empty()) return append(track_record);
  return {};
}

std::string read_log(const std::string& path, std::string* text) {
  const Descriptor fd(
      sys::retry_on_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd.get() < 0) return why(path, errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return why(path, errno);
  // A folder opens for reading without an error, so it is turned away here.
  if (S_ISDIR(st.st_mode)) return why(path, EISDIR);
  if (!read_all(fd.get(), text)) return why(path, errno);
  return {};
}

}  // namespace tunecut::cdclip
