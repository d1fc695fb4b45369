// Text file output: the open file records, their 512-byte buffers, the empty-first cut,
// and how each failure of the file system becomes a numbered error.
#include "base/files/text_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "base/console/print.h"
#include "base/error/errno_error.h"
#include "base/error/error.h"
#include "base/files/file_name.h"
#include "base/files/name_match.h"
#include "base/files/text_file_system.h"
#include "base/sys/name_rule.h"

namespace tunecut {
namespace {

constexpr int highest_file_number = 255;
constexpr std::size_t block_bytes = 512;
constexpr char end_of_file_byte = 26;

struct OpenFile {
  std::string full_path;  // as the name gives it, upper-cased; compared for "already open"
  OpenedOutput opened;
  // A disk file keeps its old content until its first block write, which cuts it first.
  bool empty_first = false;
  std::array<char, block_bytes> buffer{};
  std::size_t waiting = 0;

  // A device is written byte by byte.
  std::size_t capacity() const { return opened.is_device ? 1 : block_bytes; }
};

TextFileSystem* chosen_file_system = nullptr;
std::array<std::unique_ptr<OpenFile>, highest_file_number + 1> open_files;

TextFileSystem& file_system() {
  return chosen_file_system != nullptr ? *chosen_file_system : host_file_system();
}

bool is_file_number(int file_number) {
  return file_number >= 1 && file_number <= highest_file_number;
}

// What a block write came to: number 0 when it went out whole.
struct WriteOutcome {
  ErrorNumber number = 0;
  bool closes_file = false;  // a short write: the file is closed and released
};

WriteOutcome write_block(OpenFile& file) {
  TextFileSystem& fs = file_system();
  bool device = file.opened.is_device;
  if (file.empty_first) {
    if (int err = fs.cut_to_empty(file.opened.handle))
      return {error_for_errno(err, FileCall::write, device), false};
    // Cleared only once the cut is done: writing over an old file that was not cut would
    // leave its tail behind the new lines.
    file.empty_first = false;
  }
  if (file.waiting == 0) return {};
  std::size_t written = 0;
  int err =
      fs.write(file.opened.handle, std::string_view(file.buffer.data(), file.waiting), written);
  // What went out does not go out twice when the file is written again at closing.
  written = std::min(written, file.waiting);
  std::copy(file.buffer.begin() + static_cast<std::ptrdiff_t>(written),
            file.buffer.begin() + static_cast<std::ptrdiff_t>(file.waiting), file.buffer.begin());
  file.waiting -= written;
  if (err == 0 && file.waiting == 0) return {};
  ErrorNumber number =
      err != 0 ? error_for_errno(err, FileCall::write, device) : (device ? 57 : 61);
  bool short_write = err == 0 || number == 61;
  return {number, short_write};
}

// Closes the file's handle and frees its number; gives the failure of the close, if any.
ErrorNumber release(int file_number) {
  std::unique_ptr<OpenFile> file = std::move(open_files[file_number]);
  int err = file_system().close(file->opened.handle);
  return err != 0 ? error_for_errno(err, FileCall::close, file->opened.is_device) : 0;
}

// A block write while a print statement runs. A refused write leaves the file open;
// closing will try it once more.
void write_while_printing(int file_number) {
  WriteOutcome outcome = write_block(*open_files[file_number]);
  if (outcome.number == 0) return;
  if (outcome.closes_file) release(file_number);
  raise_error(outcome.number);
}

OpenFile& selected(int file_number) {
  // A statement whose file a failed write released has gone back to the console already
  // (the error step); this catches a number that is not open.
  if (!is_file_number(file_number) || !open_files[file_number]) raise_error(52);
  return *open_files[file_number];
}

void put_into_file(int file_number, std::string_view bytes) {
  while (!bytes.empty()) {
    OpenFile& file = selected(file_number);
    if (file.waiting == file.capacity()) {
      write_while_printing(file_number);
      continue;
    }
    if (file.opened.is_device) {
      if (bytes.front() != end_of_file_byte) file.buffer[file.waiting++] = bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    std::size_t n = std::min(bytes.size(), file.capacity() - file.waiting);
    std::copy_n(bytes.data(), n, file.buffer.data() + file.waiting);
    file.waiting += n;
    bytes.remove_prefix(n);
  }
}

// Where the selected print statement goes: the file under one number.
class FileOutput final : public PrintTarget {
 public:
  int file_number = 0;

  void put_bytes(std::string_view bytes) override { put_into_file(file_number, bytes); }

  void end_line() override {
    put_into_file(file_number, "\r\n");
    // A device gets what still waits at the end of every statement.
    if (selected(file_number).opened.is_device) write_while_printing(file_number);
  }
};

FileOutput file_output;

void close_file(int file_number) {
  OpenFile& file = *open_files[file_number];
  ErrorNumber number = write_block(file).number;  // for a disk file: the cut as well
  if (number == 0 && !file.opened.is_device) {
    if (int err = file_system().seek_to_end(file.opened.handle))
      number = error_for_errno(err, FileCall::seek);
  }
  ErrorNumber close_number = release(file_number);
  if (number == 0) number = close_number;
  if (number != 0) raise_error(number);
}

void back_to_console() { direct_statement_to_console(); }

enum class Creation {
  replace,  // an existing file of that name is opened and emptied
  anew,     // every spelling of the name is removed first, then the file is made anew
};

// Whether a relative name stays within the current directory, ".." parts and all: then
// it is opened relative to it, and the directory may lie at any depth.
bool stays_in_current_directory(const FileName& name) {
  int depth = 0;
  for (const std::string& part : name.parts) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != ".") {
      ++depth;
    }
  }
  return true;
}

// Where the file is made anew: every entry of its directory that spells its name in any
// case is removed, so that no other spelling stands beside it; anything but a plain file
// there (a link, a pipe, a device, a directory) is left alone and refused with 75, and so
// is a read-only file, as on DOS, and a name that turns up again before the file is made.
void make_anew(const std::vector<PathPart>& parts, bool relative, OpenedOutput& opened) {
  TextFileSystem& fs = file_system();
  if (parts.empty() || !parts.back().given) raise_error(75);  // the name is a directory
  const std::vector<PathPart> folder_parts(parts.begin(), parts.end() - 1);
  const std::string folder = matched_path(fs, folder_parts, false, relative);
  const std::string& name = parts.back().name;
  std::vector<std::string> entries;
  if (int err = fs.list_directory(folder.empty() || folder == "." ? "." : folder, entries))
    raise_error(error_for_errno(err, FileCall::open));
  std::vector<std::string> spellings = sys::names_in_rule_order(entries, name);
  if (spellings.empty() || spellings.front() != name) spellings.push_back(name);
  const std::string base = folder == "." ? "" : folder;
  for (const std::string& spelling : spellings) {
    FileEntryKind kind = FileEntryKind::none;
    if (int err = fs.entry_kind(in_directory(base, spelling), kind))
      raise_error(error_for_errno(err, FileCall::open));
    if (kind != FileEntryKind::none && kind != FileEntryKind::regular) raise_error(75);
  }
  for (const std::string& spelling : spellings) {
    int err = fs.remove_entry(in_directory(base, spelling));
    if (err != 0 && err != ENOENT) raise_error(error_for_errno(err, FileCall::open));
  }
  if (int err = fs.create_new(in_directory(base, name), opened))
    raise_error(err == EEXIST ? 75 : error_for_errno(err, FileCall::open));
}

void open_file(std::string_view name, int file_number, Creation creation) {
  if (name.empty()) raise_error(52);
  bool device = is_device_name(name);
  std::string full_path;
  std::vector<PathPart> parts;
  FileName file_name;
  bool relative = false;
  if (!device) {
    file_name = read_file_name(name);
    relative = !file_name.is_absolute && stays_in_current_directory(file_name);
    std::string current_directory;
    if (!file_name.is_absolute && !relative) {
      if (int err = file_system().current_directory(current_directory))
        raise_error(error_for_errno(err, FileCall::open));
    }
    parts = full_path_parts(current_directory, file_name);
    full_path = (relative ? "." : "") + join_path(parts, file_name.ends_in_separator);
  }
  if (!is_file_number(file_number)) raise_error(52);
  if (open_files[file_number]) raise_error(55);
  if (device) raise_error(68);

  std::unique_ptr<OpenFile> file;
  try {
    file = std::make_unique<OpenFile>();
  } catch (const std::bad_alloc&) {
    raise_error(7);
  }
  file->full_path = full_path;
  for (const auto& other : open_files)
    if (other && other->full_path == full_path) raise_error(55);

  if (creation == Creation::anew) {
    make_anew(parts, relative, file->opened);
  } else {
    std::string path = matched_path(file_system(), parts, file_name.ends_in_separator, relative);
    if (int err = file_system().open_for_writing(path, file->opened))
      raise_error(error_for_errno(err, FileCall::open));
  }
  // The same file under another name (a link, another spelling) is open already as well.
  for (const auto& other : open_files) {
    if (other && other->opened.device_id == file->opened.device_id &&
        other->opened.file_id == file->opened.file_id) {
      file_system().close(file->opened.handle);
      raise_error(55);
    }
  }
  file->empty_first = !file->opened.is_device;
  open_files[file_number] = std::move(file);
}

}  // namespace

void open_output(std::string_view name, int file_number) {
  open_file(name, file_number, Creation::replace);
}

void open_new_output(std::string_view name, int file_number) {
  open_file(name, file_number, Creation::anew);
}

void select_file(int file_number) {
  selected(file_number);
  file_output.file_number = file_number;
  direct_statement_to(&file_output);
}

void close_all() {
  direct_statement_to_console();
  for (int file_number = 1; file_number <= highest_file_number; ++file_number)
    if (open_files[file_number]) close_file(file_number);
}

void start_text_files() {
  register_error_step(back_to_console);
  register_end_step(close_all);
}

void use_file_system(TextFileSystem* file_system) { chosen_file_system = file_system; }

}  // namespace tunecut
