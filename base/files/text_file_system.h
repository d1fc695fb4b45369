// The file system calls that text file output makes, behind a seam: the host's own
// (text_file_system_posix.cpp) in the program, one that injects faults in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut {

// A file that open_for_writing opened.
struct OpenedOutput {
  int handle = -1;
  bool is_device = false;  // a character device or a pipe rather than a disk file
  // Two opens that give the same pair have opened the same file, under any name.
  std::uint64_t device_id = 0;
  std::uint64_t file_id = 0;
};

enum class FileEntryKind {
  none,       // nothing stands at the name
  regular,    // a plain file (one of several hard links to it included)
  read_only,  // a plain file that nobody may write, read-only as DOS would say
  other,      // a directory, a symbolic link, a pipe, a device, a socket
};

// Every call gives 0 when it succeeds, otherwise the errno value of its failure. An
// interrupted call (EINTR) is tried again inside the call, never by its caller.
class TextFileSystem {
 public:
  virtual ~TextFileSystem() = default;

  virtual int current_directory(std::string& path) = 0;
  // The names in a directory, without "." and "..".
  virtual int list_directory(const std::string& path, std::vector<std::string>& names) = 0;
  // Opens path for writing, creating a plain file when nothing stands there. The old
  // content stays. A symbolic link at the name is never followed (ELOOP); a file that
  // nobody may write, read-only as DOS would say, is refused (EACCES), and so is a block
  // device; a pipe without a reader is not waited for (ENXIO). In a shared folder (sticky,
  // others may write) a file of another user than this one and the folder's owner is
  // refused (EACCES), and so is such a user's link as a folder of the path.
  virtual int open_for_writing(const std::string& path, OpenedOutput& opened) = 0;
  // Makes path anew for writing: fails (EEXIST) when anything stands at the name, a link
  // included, which is never followed; the file gets mode 0600 whatever the umask says.
  // The folders of the path are held to the shared folder's rules as above.
  virtual int create_new(const std::string& path, OpenedOutput& opened) = 0;
  // What stands at path, a symbolic link taken as itself.
  virtual int entry_kind(const std::string& path, FileEntryKind& kind) = 0;
  // Removes the name path (a link itself, not what it points to).
  virtual int remove_entry(const std::string& path) = 0;
  // Writes all of bytes, unless the system stops short; bytes_written tells how many went.
  virtual int write(int handle, std::string_view bytes, std::size_t& bytes_written) = 0;
  virtual int cut_to_empty(int handle) = 0;  // the file's length becomes 0
  virtual int seek_to_end(int handle) = 0;
  // The handle is released even when the close reports a failure.
  virtual int close(int handle) = 0;
};

// The host's file system.
TextFileSystem& host_file_system();

}  // namespace tunecut
