// The file system calls of the interpreter, behind a seam: the real one works on the host,
// a fake one in the tests holds its files in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batchsh/output.h"
#include "batchsh/redirection.h"

namespace tunecut::batchsh {

enum class EntryKind {
  none,        // no entry of that name
  directory,   // a directory (or a link to one)
  executable,  // a regular file that may be run
  file,        // any other entry: a plain file, a device, a dangling link
};

// What stat says of a directory: which one it is, and when its entries last changed (mtime,
// and ctime, which also moves when mtime is set by hand), in nanoseconds since 1970.
struct DirectoryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

class ShellFileSystem {
 public:
  virtual ~ShellFileSystem() = default;
  // The names in a directory ("" is the current directory), without "." and "..";
  // nullopt when it cannot be read.
  virtual std::optional<std::vector<std::string>> list_directory(const std::string& dir) = 0;
  virtual EntryKind entry_kind(const std::string& path) = 0;
  // The directory's stamp ("" is the current directory); nullopt when it has none to give.
  virtual std::optional<DirectoryStamp> directory_stamp(const std::string& /*dir*/) {
    return std::nullopt;
  }
  // What tells directories apart: two names of one directory (a link to it, "/bin" and
  // "/usr/bin" on many hosts) give the same key, its device and inode, so its listing is
  // read once per lookup. A directory without a stamp is told by its name.
  std::string directory_key(const std::string& dir) {
    const std::optional<DirectoryStamp> stamp = directory_stamp(dir);
    if (!stamp) return dir;
    return std::to_string(stamp->device) + ":" + std::to_string(stamp->inode);
  }
  // Removes a directory entry (a link itself, not what it points to); false on failure.
  virtual bool remove_file(const std::string& path) = 0;
  virtual std::optional<std::string> read_file(const std::string& path) = 0;
  // Opens path for a redirection: created when missing; emptied or appended to as mode
  // says. nullptr when it cannot be opened. In a shared folder (sticky, others may write)
  // a link or a file of another user than this one and the folder's owner is not taken
  // (sys::open_by_name), nor emptied.
  virtual std::unique_ptr<Output> open_output(const std::string& path, OutputMode mode) = 0;
};

// Passes every call to another file system: the base of one that changes some of them.
class ForwardingFileSystem : public ShellFileSystem {
 public:
  explicit ForwardingFileSystem(ShellFileSystem& to) : to_(to) {}
  std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
    return to_.list_directory(dir);
  }
  EntryKind entry_kind(const std::string& path) override { return to_.entry_kind(path); }
  std::optional<DirectoryStamp> directory_stamp(const std::string& dir) override {
    return to_.directory_stamp(dir);
  }
  bool remove_file(const std::string& path) override { return to_.remove_file(path); }
  std::optional<std::string> read_file(const std::string& path) override {
    return to_.read_file(path);
  }
  std::unique_ptr<Output> open_output(const std::string& path, OutputMode mode) override {
    return to_.open_output(path, mode);
  }

 private:
  ShellFileSystem& to_;
};

// The host's file system.
std::unique_ptr<ShellFileSystem> make_posix_shell_file_system();

}  // namespace tunecut::batchsh
