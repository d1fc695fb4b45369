// A CD drive for the tests: a device node in a test's folder, a disc image behind it, and
// a preload library that answers libcdio's Linux driver in the drive's place, with the
// read faults a test chooses (drive_config.h). Run a program with env() and it reads the
// node as a drive; counts() tells what it read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "testing/fake_drive/drive_config.h"

namespace tunecut::testing {

class FakeDrive {
 public:
  // Why no fake drive can be made here (not root, mknod refused); nullopt when it can.
  static std::optional<std::string> unavailable_reason();

  // Makes the node, the configuration and the count file in `folder`; the disc is the
  // CUE/BIN image `cue` (as make_disc_image writes it), with what `text` says of it.
  // Throws std::runtime_error.
  FakeDrive(const std::filesystem::path& folder, const std::filesystem::path& cue,
            const DriveFaults& faults, const FakeDriveSetup& setup = {}, const DiscText& text = {});

  std::string node() const;  // the device path, for CDCLIP_DEVICE or cd-paranoia -d
  // LD_PRELOAD, the configuration's variable and CDCLIP_DEVICE, for ProgramRun::env.
  std::map<std::string, std::optional<std::string>> env() const;

  DriveCounts counts() const;
  std::int64_t sectors_read() const { return counts().sectors_read; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path node_;
  std::filesystem::path config_;
  std::filesystem::path counts_;
};

}  // namespace tunecut::testing
