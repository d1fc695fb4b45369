// A fixture for the name lookup and command search tests on real folders of the host: a
// temporary folder whose "work" folder (with "work/sub") is the current directory while
// the test runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "batchsh/shell_file_system.h"
#include "testing/temp_dir.h"

namespace tunecut::batchsh {

// GoogleTest deletes a fixture through testing::Test, whose destructor is public.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class WorkFolderTest : public ::testing::Test {
 protected:
  static constexpr std::filesystem::perms plain_perms =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  static constexpr std::filesystem::perms program_perms =
      plain_perms | std::filesystem::perms::owner_exec;

  WorkFolderTest() : old_dir_(std::filesystem::current_path()) {
    for (const char* d : {"work", "work/sub"}) std::filesystem::create_directory(tmp_ / d);
    std::filesystem::current_path(tmp_ / "work");
  }
  ~WorkFolderTest() override { std::filesystem::current_path(old_dir_); }

  // name and at() are relative to the temporary folder, not to "work".
  void add(const std::string& name, std::filesystem::perms perms = plain_perms) {
    tmp_.write(name, "x", perms);
  }
  std::string at(const std::string& name) const { return (tmp_ / name).string(); }

  tunecut::testing::TempDir tmp_;
  std::unique_ptr<ShellFileSystem> files_ = make_posix_shell_file_system();

 private:
  std::filesystem::path old_dir_;
};

}  // namespace tunecut::batchsh
