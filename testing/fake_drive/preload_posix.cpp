// The preload library of the fake CD drive: takes over open, close and ioctl for the one
// device node that its configuration names (TUNECUT_FAKE_DRIVE) and answers them from
// FakeDriveModel, as the kernel's CD-ROM driver would for a real drive; every other file
// goes to the C library as usual. A program loads it with LD_PRELOAD, and so do the
// programs it starts: each process has a drive of its own (its cache and the tries of
// faulty sectors start afresh), and all of them add to the one count file.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "testing/fake_drive/drive_model.h"

namespace tunecut::testing {
namespace {

template <typename F>
F next_function(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenatFunction = int (*)(int, const char*, int, ...);
using CloseFunction = int (*)(int);
using IoctlFunction = int (*)(int, unsigned long, ...);

int real_open(const char* path, int flags, mode_t mode = 0) {
  static const auto f = next_function<OpenFunction>("open");
  return f(path, flags, mode);
}
int real_openat(int dirfd, const char* path, int flags, mode_t mode) {
  static const auto f = next_function<OpenatFunction>("openat");
  return f(dirfd, path, flags, mode);
}
int real_close(int fd) {
  static const auto f = next_function<CloseFunction>("close");
  return f(fd);
}
int real_ioctl(int fd, unsigned long request, void* arg) {
  static const auto f = next_function<IoctlFunction>("ioctl");
  return f(fd, request, arg);
}

std::string read_whole(const char* path) {
  std::string text;
  const int fd = real_open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  real_close(fd);
  return text;
}

// The image's data file, read with pread (no file position to share with a child).
class BinFile final : public DiscBytes {
 public:
  explicit BinFile(const std::string& path) : fd_(real_open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  void read(std::int64_t first_byte, std::span<std::uint8_t> out) override {
    std::memset(out.data(), 0, out.size());
    std::int64_t skip = first_byte < 0 ? -first_byte : 0;
    if (fd_ < 0 || skip >= static_cast<std::int64_t>(out.size())) return;
    std::size_t at = static_cast<std::size_t>(skip);
    off_t offset = static_cast<off_t>(first_byte + skip);
    while (at < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + at, out.size() - at, offset);
      if (n <= 0) return;  // past the end: silence
      at += static_cast<std::size_t>(n);
      offset += n;
    }
  }

 private:
  int fd_;
};

struct Drive {
  std::unique_ptr<FakeDriveModel> model;
  std::string counts_path;
  dev_t node_device = 0;
  ino_t node_inode = 0;
  std::set<int> fds;  // the open descriptors of the node
};

bool loading = false;

// The drive of this process, made at the first open after the library was loaded; null
// when no configuration is given or it cannot be read (then everything passes through).
Drive* drive() {
  static Drive* the_drive = nullptr;
  static bool tried = false;
  if (tried || loading) return the_drive;
  loading = true;
  tried = true;
  const char* config_path = std::getenv("TUNECUT_FAKE_DRIVE");
  if (config_path && *config_path) {
    try {
      DriveConfig config = read_config(read_whole(config_path));
      struct stat st {};
      if (::stat(config.node.c_str(), &st) == 0) {
        auto d = std::make_unique<Drive>();
        d->node_device = st.st_dev;
        d->node_inode = st.st_ino;
        d->counts_path = config.counts;
        const std::string bin = config.bin;
        d->model =
            std::make_unique<FakeDriveModel>(std::move(config), std::make_unique<BinFile>(bin));
        d->model->set_counts(read_counts(read_whole(d->counts_path.c_str())));
        the_drive = d.release();
      }
    } catch (const std::exception& e) {
      const std::string message = std::string("fake drive: ") + e.what() + "\n";
      (void)!::write(2, message.data(), message.size());
    }
  }
  loading = false;
  return the_drive;
}

bool is_node(Drive* d, const struct stat& st) {
  return (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) && st.st_dev == d->node_device &&
         st.st_ino == d->node_inode;
}

// An open of the node: a descriptor that refers to it without opening its (absent)
// driver, so fstat on it still tells a block device of the right number.
int open_node(Drive* d, int dirfd, const char* path, int flags) {
  const int fd = real_openat(dirfd, path, O_PATH | (flags & O_CLOEXEC), 0);
  if (fd >= 0) d->fds.insert(fd);
  return fd;
}

int open_at(int dirfd, const char* path, int flags, mode_t mode) {
  Drive* d = drive();
  if (d && path && !(flags & O_CREAT)) {
    struct stat st {};
    if (::fstatat(dirfd, path, &st, 0) == 0 && is_node(d, st))
      return open_node(d, dirfd, path, flags);
  }
  return real_openat(dirfd, path, flags, mode);
}

void save_counts(Drive* d) {
  const std::string text = format_counts(d->model->counts());
  const int fd = real_open(d->counts_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  real_close(fd);
}

void put_address(const FakeDriveModel&, union cdrom_addr& addr, std::uint8_t format,
                 std::int32_t lba) {
  if (format == CDROM_MSF) {
    const std::int32_t f = lba + 150;
    addr.msf.minute = static_cast<std::uint8_t>(f / (75 * 60));
    addr.msf.second = static_cast<std::uint8_t>(f / 75 % 60);
    addr.msf.frame = static_cast<std::uint8_t>(f % 75);
  } else {
    addr.lba = lba;
  }
}

// The commands whose counts the count file keeps: the reads, and the questions of what
// the disc says of itself (READ SUB-CHANNEL, READ TOC).
bool counted_command(std::uint8_t code) {
  return code == 0xBE || code == 0x28 || code == 0xA8 || code == 0x42 || code == 0x43;
}

int fail(int error) {
  errno = error;
  return -1;
}

// The kernel's answer to a packet command: -1 with EIO after CHECK CONDITION, the sense
// data copied to the caller.
int send_packet(Drive* d, cdrom_generic_command* cgc) {
  const bool read_command = counted_command(cgc->cmd[0]);
  std::span<std::uint8_t> data(cgc->buffer, cgc->buffer ? cgc->buflen : 0);
  const CommandStatus status =
      d->model->command(std::span<const std::uint8_t>(cgc->cmd, sizeof cgc->cmd), data);
  if (read_command) save_counts(d);
  if (status.good) {
    cgc->stat = 0;
    cgc->buflen = static_cast<unsigned>(data.size() - std::min(data.size(), status.transferred));
    return 0;
  }
  if (cgc->sense) {
    const auto sense = sense_bytes(status);
    std::memcpy(cgc->sense, sense.data(), std::min(sense.size(), sizeof(struct request_sense)));
  }
  cgc->stat = -EIO;
  return fail(EIO);
}

int sg_io(Drive* d, sg_io_hdr_t* h) {
  if (h->interface_id != 'S' || h->cmd_len == 0) return fail(EINVAL);
  const bool read_command = counted_command(h->cmdp[0]);
  std::span<std::uint8_t> data(static_cast<std::uint8_t*>(h->dxferp), h->dxferp ? h->dxfer_len : 0);
  const CommandStatus status =
      d->model->command(std::span<const std::uint8_t>(h->cmdp, h->cmd_len), data);
  if (read_command) save_counts(d);
  h->host_status = 0;
  h->msg_status = 0;
  h->duration = 1;
  h->info = 0;
  h->sb_len_wr = 0;
  if (status.good) {
    h->status = h->masked_status = 0;
    h->driver_status = 0;
    h->resid = static_cast<int>(data.size() - std::min(data.size(), status.transferred));
    return 0;
  }
  h->status = 0x02;  // CHECK CONDITION
  h->masked_status = 0x01;
  h->driver_status = 0x08;  // sense data follows
  h->info = SG_INFO_CHECK;
  h->resid = static_cast<int>(data.size());
  if (h->sbp && h->mx_sb_len > 0) {
    const auto sense = sense_bytes(status);
    const auto n = std::min<std::size_t>(sense.size(), h->mx_sb_len);
    std::memcpy(h->sbp, sense.data(), n);
    h->sb_len_wr = static_cast<unsigned char>(n);
  }
  return 0;
}

int drive_ioctl(Drive* d, unsigned long request, void* arg) {
  FakeDriveModel& m = *d->model;
  const auto& tracks = m.tracks();
  switch (request) {
    case CDROM_DRIVE_STATUS:
      return CDS_DISC_OK;
    case CDROM_DISC_STATUS: {
      bool data = false, audio = false;
      for (const auto& t : tracks) (t.audio ? audio : data) = true;
      return audio && data ? CDS_MIXED : audio ? CDS_AUDIO : CDS_DATA_1;
    }
    case CDROM_GET_CAPABILITY:
      return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION |
             CDC_MCN | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET |
             CDC_CD_R | CDC_CD_RW;
    case CDROM_SELECT_SPEED:
    case CDROM_LOCKDOOR:
    case CDROM_MEDIA_CHANGED:
      return 0;
#ifdef CDROM_TIMED_MEDIA_CHANGE
    case CDROM_TIMED_MEDIA_CHANGE: {
      auto* info = static_cast<cdrom_timed_media_change_info*>(arg);
      if (!info) return fail(EFAULT);
      info->media_flags = 0;
      return 0;
    }
#endif
    case CDROMREADTOCHDR: {
      auto* h = static_cast<cdrom_tochdr*>(arg);
      if (!h) return fail(EFAULT);
      h->cdth_trk0 = static_cast<std::uint8_t>(tracks.front().number);
      h->cdth_trk1 = static_cast<std::uint8_t>(tracks.back().number);
      return 0;
    }
    case CDROMREADTOCENTRY: {
      auto* e = static_cast<cdrom_tocentry*>(arg);
      if (!e) return fail(EFAULT);
      if (e->cdte_format != CDROM_LBA && e->cdte_format != CDROM_MSF) return fail(EINVAL);
      const DiscTrack* track = nullptr;
      std::int32_t lba = m.lead_out();
      for (const auto& t : tracks)
        if (t.number == e->cdte_track) track = &t, lba = t.first_sector;
      if (!track && e->cdte_track != CDROM_LEADOUT) return fail(EINVAL);
      const bool data = track ? !track->audio : !tracks.back().audio;
      e->cdte_adr = 1;
      e->cdte_ctrl = track ? m.track_control(*track) : data ? CDROM_DATA_TRACK : 0;
      e->cdte_datamode = data ? 1 : 0;
      put_address(m, e->cdte_addr, e->cdte_format, lba);
      return 0;
    }
    case CDROMMULTISESSION: {
      auto* ms = static_cast<cdrom_multisession*>(arg);
      if (!ms) return fail(EFAULT);
      if (ms->addr_format != CDROM_LBA && ms->addr_format != CDROM_MSF) return fail(EINVAL);
      ms->xa_flag = m.config().last_session_sector != 0;
      put_address(m, ms->addr, ms->addr_format, m.config().last_session_sector);
      return 0;
    }
    case CDROM_GET_MCN: {
      auto* mcn = static_cast<cdrom_mcn*>(arg);
      if (!mcn) return fail(EFAULT);
      std::memset(mcn->medium_catalog_number, 0, sizeof mcn->medium_catalog_number);
      const std::string& code = m.config().text.mcn;
      std::memcpy(mcn->medium_catalog_number, code.data(),
                  std::min(code.size(), sizeof mcn->medium_catalog_number - 1));
      m.count_disc_query();
      save_counts(d);
      return 0;
    }
    case CDROMREADAUDIO: {
      auto* ra = static_cast<cdrom_read_audio*>(arg);
      if (!ra || !ra->buf) return fail(EFAULT);
      if (ra->nframes < 1 || ra->nframes > CD_FRAMES) return fail(EINVAL);
      std::int32_t lba = ra->addr.lba;
      if (ra->addr_format == CDROM_MSF)
        lba = (ra->addr.msf.minute * 60 + ra->addr.msf.second) * 75 + ra->addr.msf.frame - 150;
      else if (ra->addr_format != CDROM_LBA)
        return fail(EINVAL);
      const CommandStatus status =
          m.read_audio(lba, ra->nframes, C2Request::none, false,
                       std::span<std::uint8_t>(
                           ra->buf, static_cast<std::size_t>(ra->nframes) * CD_FRAMESIZE_RAW));
      save_counts(d);
      return status.good ? 0 : fail(EIO);
    }
    case CDROM_SEND_PACKET: {
      auto* cgc = static_cast<cdrom_generic_command*>(arg);
      if (!cgc) return fail(EFAULT);
      return send_packet(d, cgc);
    }
    case SG_IO: {
      auto* h = static_cast<sg_io_hdr_t*>(arg);
      if (!h || !h->cmdp) return fail(EFAULT);
      return sg_io(d, h);
    }
    default:
      return fail(ENOTTY);  // as the driver does for a request it does not know
  }
}

// The mode that follows the flags of an open that may create a file.
mode_t mode_argument(int flags, va_list ap) {
  return (flags & (O_CREAT | __O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace
}  // namespace tunecut::testing

using tunecut::testing::drive;

extern "C" {

// The parameters carry the names that the C library's header gives them.

__attribute__((visibility("default"))) int open(const char* __file, int __oflag, ...) {
  va_list ap;
  va_start(ap, __oflag);
  const mode_t mode = tunecut::testing::mode_argument(__oflag, ap);
  va_end(ap);
  return tunecut::testing::open_at(AT_FDCWD, __file, __oflag, mode);
}

__attribute__((visibility("default"))) int open64(const char* __file, int __oflag, ...) {
  va_list ap;
  va_start(ap, __oflag);
  const mode_t mode = tunecut::testing::mode_argument(__oflag, ap);
  va_end(ap);
  return tunecut::testing::open_at(AT_FDCWD, __file, __oflag | O_LARGEFILE, mode);
}

__attribute__((visibility("default"))) int openat(int __fd, const char* __file, int __oflag, ...) {
  va_list ap;
  va_start(ap, __oflag);
  const mode_t mode = tunecut::testing::mode_argument(__oflag, ap);
  va_end(ap);
  return tunecut::testing::open_at(__fd, __file, __oflag, mode);
}

__attribute__((visibility("default"))) int openat64(int __fd, const char* __file, int __oflag,
                                                    ...) {
  va_list ap;
  va_start(ap, __oflag);
  const mode_t mode = tunecut::testing::mode_argument(__oflag, ap);
  va_end(ap);
  return tunecut::testing::open_at(__fd, __file, __oflag | O_LARGEFILE, mode);
}

// What programs built with _FORTIFY_SOURCE call in place of open.
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
  return tunecut::testing::open_at(AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
  return tunecut::testing::open_at(AT_FDCWD, path, flags | O_LARGEFILE, 0);
}
__attribute__((visibility("default"))) int __openat_2(int dirfd, const char* path, int flags) {
  return tunecut::testing::open_at(dirfd, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat64_2(int dirfd, const char* path, int flags) {
  return tunecut::testing::open_at(dirfd, path, flags | O_LARGEFILE, 0);
}

__attribute__((visibility("default"))) int close(int fd) {
  if (auto* d = drive()) d->fds.erase(fd);
  return tunecut::testing::real_close(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  auto* d = drive();
  if (d && d->fds.contains(fd)) return tunecut::testing::drive_ioctl(d, request, arg);
  return tunecut::testing::real_ioctl(fd, request, arg);
}

}  // extern "C"
