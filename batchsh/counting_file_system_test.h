// A file system for the interpreter's tests that counts the directory listings it passes
// on, and runs a test's step at the end of each.
#pragma once

#include <functional>

#include "batchsh/shell_file_system.h"

namespace tunecut::batchsh {

class CountingFileSystem : public ForwardingFileSystem {
 public:
  explicit CountingFileSystem(ShellFileSystem& to) : ForwardingFileSystem(to) {}
  std::optional<std::vector<std::string>> list_directory(const std::string& dir) override {
    ++listings;
    auto names = ForwardingFileSystem::list_directory(dir);
    if (during_listing) during_listing();
    return names;
  }

  int listings = 0;
  std::function<void()> during_listing;
};

}  // namespace tunecut::batchsh
