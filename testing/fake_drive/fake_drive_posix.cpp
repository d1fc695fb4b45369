// The fake CD drive of a test: its device node (mknod, a block device of the SCSI CD-ROM
// major, as libcdio and paranoia's identify step want it), its configuration and the
// count file, in the test's folder.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/fake_drive/fake_drive.h"

namespace tunecut::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned scsi_cdrom_major = 11;

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int make_node(const fs::path& node) {
  std::error_code ec;
  fs::remove(node, ec);
  return ::mknod(node.c_str(), S_IFBLK | 0660, makedev(scsi_cdrom_major, 0)) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> FakeDrive::unavailable_reason() {
  if (::geteuid() != 0) return "not root: mknod of a CD drive node is refused";
  std::error_code ec;
  const fs::path probe =
      fs::temp_directory_path(ec) / ("fake_drive_probe." + std::to_string(::getpid()));
  const int error = make_node(probe);
  fs::remove(probe, ec);
  if (error != 0)
    return std::string("mknod of a CD drive node is refused: ") + std::strerror(error);
  return std::nullopt;
}

FakeDrive::FakeDrive(const fs::path& folder, const fs::path& cue, const DriveFaults& faults,
                     const FakeDriveSetup& setup, const DiscText& text)
    : folder_(fs::absolute(folder)),
      node_(folder_ / "cdrom"),
      config_(folder_ / "fake_drive.conf"),
      counts_(folder_ / "fake_drive.counts") {
  const std::string cue_text = whole_file(cue);
  if (cue_text.empty())
    throw std::runtime_error("fake drive: cannot read the cue sheet " + cue.string());
  fs::path bin = cue_bin_name(cue_text);
  if (bin.is_relative()) bin = fs::absolute(cue).parent_path() / bin;
  std::error_code ec;
  const auto bin_bytes = fs::file_size(bin, ec);
  if (ec) throw std::runtime_error("fake drive: cannot read the data file " + bin.string());

  DriveConfig config;
  config.bin = bin.string();
  config.node = node_.string();
  config.counts = counts_.string();
  config.tracks = cue_tracks(cue_text, bin_bytes);
  config.last_session_sector = cue_last_session(cue_text);
  config.faults = faults;
  config.setup = setup;
  config.text = text;

  if (const int error = make_node(node_); error != 0)
    throw std::runtime_error("fake drive: mknod " + node_.string() + ": " + std::strerror(error));
  fs::remove(counts_, ec);
  std::ofstream out(config_, std::ios::binary | std::ios::trunc);
  out << format_config(config);
  out.close();
  if (!out) throw std::runtime_error("fake drive: cannot write " + config_.string());
}

std::string FakeDrive::node() const { return node_.string(); }

std::map<std::string, std::optional<std::string>> FakeDrive::env() const {
  std::string preload = TUNECUT_FAKE_DRIVE_LIBRARY;
  // A sanitized program wants its runtime first among the loaded libraries.
  const char* runtime = TUNECUT_FAKE_DRIVE_PRELOAD_FIRST;
  if (*runtime != '\0') preload = std::string(runtime) + ":" + preload;
  // A drive turns AccurateRip lookups on: they go to a port of this machine where nothing
  // listens, and their cache stays in the folder, unless the test names its own server.
  return {{"LD_PRELOAD", preload},
          {"TUNECUT_FAKE_DRIVE", config_.string()},
          {"CDCLIP_DEVICE", node_.string()},
          {"CDCLIP_ACCURATERIP_URL", "http://127.0.0.1:9/accuraterip"},
          {"XDG_CACHE_HOME", (folder_ / "fake_drive.cache").string()}};
}

DriveCounts FakeDrive::counts() const { return read_counts(whole_file(counts_)); }

}  // namespace tunecut::testing
