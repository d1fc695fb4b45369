// For tests: the host's file system with faults put in on purpose. A chosen call fails
// with a chosen errno, or writes stop short; every call still reaches the real files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/text_file_system.h"

namespace tunecut {

enum class FileSystemCall {
  current_directory,
  list_directory,
  open,
  write,
  cut,
  seek,
  close,
  create,
  kind,
  remove
};

class FaultInjectingFileSystem final : public TextFileSystem {
 public:
  // From the (succeed_first + 1)th call of that kind on, the call fails with error. A
  // failing close still closes the real handle.
  void fail(FileSystemCall call, int error, int succeed_first = 0) {
    faults_[index(call)] = {error, calls_[index(call)] + succeed_first};
  }
  // Every write from now on writes at most that many bytes and reports no failure.
  void write_at_most(std::size_t bytes) { write_limit_ = bytes; }
  void heal() {
    faults_ = {};
    write_limit_ = no_limit;
  }

  int calls(FileSystemCall call) const { return calls_[index(call)]; }
  // The byte count asked for by each write, in order.
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }

  int current_directory(std::string& path) override {
    if (int err = fault(FileSystemCall::current_directory)) return err;
    return host().current_directory(path);
  }
  int list_directory(const std::string& path, std::vector<std::string>& names) override {
    if (int err = fault(FileSystemCall::list_directory)) return err;
    return host().list_directory(path, names);
  }
  int open_for_writing(const std::string& path, OpenedOutput& opened) override {
    if (int err = fault(FileSystemCall::open)) return err;
    return host().open_for_writing(path, opened);
  }
  int create_new(const std::string& path, OpenedOutput& opened) override {
    if (int err = fault(FileSystemCall::create)) return err;
    return host().create_new(path, opened);
  }
  int entry_kind(const std::string& path, FileEntryKind& kind) override {
    if (int err = fault(FileSystemCall::kind)) return err;
    return host().entry_kind(path, kind);
  }
  int remove_entry(const std::string& path) override {
    if (int err = fault(FileSystemCall::remove)) return err;
    return host().remove_entry(path);
  }
  int write(int handle, std::string_view bytes, std::size_t& bytes_written) override {
    write_sizes_.push_back(bytes.size());
    bytes_written = 0;
    if (int err = fault(FileSystemCall::write)) return err;
    return host().write(handle, bytes.substr(0, std::min(bytes.size(), write_limit_)),
                        bytes_written);
  }
  int cut_to_empty(int handle) override {
    if (int err = fault(FileSystemCall::cut)) return err;
    return host().cut_to_empty(handle);
  }
  int seek_to_end(int handle) override {
    if (int err = fault(FileSystemCall::seek)) return err;
    return host().seek_to_end(handle);
  }
  int close(int handle) override {
    int err = fault(FileSystemCall::close);
    int host_err = host().close(handle);
    return err != 0 ? err : host_err;
  }

 private:
  static constexpr std::size_t no_limit = static_cast<std::size_t>(-1);
  struct Fault {
    int error = 0;
    int from_call = 0;
  };
  static std::size_t index(FileSystemCall call) { return static_cast<std::size_t>(call); }
  static TextFileSystem& host() { return host_file_system(); }

  int fault(FileSystemCall call) {
    int number = ++calls_[index(call)];
    const Fault& f = faults_[index(call)];
    return (f.error != 0 && number > f.from_call) ? f.error : 0;
  }

  std::array<Fault, 10> faults_{};
  std::array<int, 10> calls_{};
  std::size_t write_limit_ = no_limit;
  std::vector<std::size_t> write_sizes_;
};

}  // namespace tunecut
