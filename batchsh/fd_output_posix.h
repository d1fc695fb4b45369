// An Output on a file descriptor, owned (closed at the end) or borrowed.
#pragma once

#include "batchsh/output.h"

namespace tunecut::batchsh {

class FdOutput : public Output {
 public:
  FdOutput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdOutput() override;
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  bool write(std::string_view bytes) override;
  int descriptor() const override { return fd_; }

 private:
  int fd_;
  bool owned_;
};

}  // namespace tunecut::batchsh
