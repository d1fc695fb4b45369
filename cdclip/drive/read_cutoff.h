// When a drive's reads end at once: after a stop signal, or from the copy's deadline on,
// so that neither the drive nor paranoia's retries keep a copy past its end.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

class ReadCutoff {
 public:
  // `stop` may be empty: no stop signal ends the reads.
  explicit ReadCutoff(StopCheck stop) : stop_(std::move(stop)) {}

  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

  // Why a read is refused now; empty while reads go on.
  std::string reason() const {
    if (stop_ && stop_()) return "stopped";
    if (std::chrono::steady_clock::now() >= deadline_) return "the copy's time ran out";
    return {};
  }
  bool reached() const { return !reason().empty(); }

 private:
  StopCheck stop_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace tunecut::cdclip
