// In-memory stand-ins for the interpreter's seams: files, programs and outputs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batchsh/name_lookup.h"
#include "batchsh/program_runner.h"
#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

class StringOutput : public Output {
 public:
  bool write(std::string_view bytes) override {
    if (fail) return false;
    text += bytes;
    return true;
  }
  std::string text;
  bool fail = false;
};

// Files by path ("" as the directory part is the current directory), with the kind that
// entry_kind gives. Directories exist implicitly when a file is under them.
class MemoryFileSystem : public ShellFileSystem {
 public:
  struct Entry {
    EntryKind kind = EntryKind::file;
    std::string bytes;
  };

  void add(const std::string& path, std::string bytes = "", EntryKind kind = EntryKind::file) {
    files[path] = Entry{kind, std::move(bytes)};
  }
  void add_program(const std::string& path) { add(path, "", EntryKind::executable); }

  std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
    std::vector<std::string> names;
    for (const auto& [path, entry] : files) {
      NameParts parts = split_name(path);
      if (parts.dir == dir) names.push_back(parts.name);
    }
    return names;
  }
  EntryKind entry_kind(const std::string& path) override {
    auto it = files.find(path);
    return it == files.end() ? EntryKind::none : it->second.kind;
  }
  bool remove_file(const std::string& path) override {
    if (read_only) return false;
    return files.erase(path) == 1;
  }
  std::optional<std::string> read_file(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second.bytes;
  }
  std::unique_ptr<Output> open_output(const std::string& path, OutputMode mode) override {
    if (read_only) return nullptr;
    opened.push_back(path);
    Entry& entry = files[path];
    if (mode == OutputMode::replace) entry.bytes.clear();
    return std::make_unique<FileOutput>(entry.bytes);
  }

  std::map<std::string, Entry> files;
  std::vector<std::string> opened;  // every path opened for output, in order
  bool read_only = false;

 private:
  class FileOutput : public Output {
   public:
    explicit FileOutput(std::string& bytes) : bytes_(bytes) {}
    bool write(std::string_view bytes) override {
      bytes_ += bytes;
      return true;
    }

   private:
    std::string& bytes_;
  };
};

// Programs by path, each with the outcome it gives. A program writes one line naming
// itself and its arguments to its output, so that tests see what ran where.
class ScriptedProgramRunner : public ProgramRunner {
 public:
  struct Call {
    std::string path;
    std::vector<std::string> argv;
    Finish finish;
  };

  ProgramOutcome run_program(const std::string& path, const std::vector<std::string>& argv,
                             Output* output, Finish finish) override {
    calls.push_back({path, argv, finish});
    if (output != nullptr) {
      std::string line = path;
      for (std::size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
      output->write(line + "\n");
    }
    auto it = outcomes.find(path);
    if (it != outcomes.end()) return it->second;
    ProgramOutcome ok;
    ok.started = true;
    return ok;
  }

  void set_status(const std::string& path, int status) {
    ProgramOutcome o;
    o.started = true;
    o.status = status;
    outcomes[path] = o;
  }

  std::map<std::string, ProgramOutcome> outcomes;
  std::vector<Call> calls;
};

}  // namespace tunecut::batchsh
