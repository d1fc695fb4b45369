// cdclip's progress on standard error, redrawn in place on a terminal at most ten times a
// second, through the one write loop.
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/sys/write_all.h"
#include "cdclip/output/progress.h"

namespace tunecut::cdclip {
namespace {

// Progress is not worth failing the copy for: a refused write, a reader of standard
// error that went away included, is ignored and the copy goes on.
void show(const std::string& text) { sys::write_all(STDERR_FILENO, text); }

class StderrProgress final : public Progress {
 public:
  using Clock = std::chrono::steady_clock;

  StderrProgress(int track, std::int64_t total_sectors)
      : state_{track, 0, total_sectors, 0},
        is_terminal_(::isatty(STDERR_FILENO) == 1),
        start_(Clock::now()) {
    if (is_terminal_) draw();
  }

  void update(std::int64_t done_sectors) override {
    state_.done_sectors = done_sectors;
    if (!is_terminal_) return;
    const auto now = Clock::now();
    if (!redraw_due(now - last_draw_, done_sectors, state_.total_sectors)) return;
    last_draw_ = now;
    draw();
  }

  void finish(const TrackDone& done) override {
    show((is_terminal_ ? "\r\x1b[K" : "") + final_line(done) + "\n");
    finished_ = true;
  }

  ~StderrProgress() override {
    if (is_terminal_ && !finished_) show("\n");  // the error line goes below the bar
  }

 private:
  void draw() {
    state_.elapsed_seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    show("\r" + progress_line(state_, 30));
  }

  ProgressState state_;
  bool is_terminal_;
  bool finished_ = false;
  Clock::time_point start_;
  Clock::time_point last_draw_{};
};

}  // namespace

std::unique_ptr<Progress> stderr_progress(int track, std::int64_t total_sectors) {
  return std::make_unique<StderrProgress>(track, total_sectors);
}

}  // namespace tunecut::cdclip
