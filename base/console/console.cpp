// The console: the screen route drives a Terminal from the screen model's actions; the
// standard-output route writes the stream rules' bytes to a file descriptor at once.
#include "base/console/console.h"

#include <optional>
#include <string>

#include "base/commands/command_handover.h"
#include "base/console/console_setup.h"
#include "base/console/console_sink.h"
#include "base/console/stdout_route.h"
#include "base/sys/write_all.h"

namespace tunecut {
namespace {

class ScreenConsole final : public ConsoleSink {
 public:
  explicit ScreenConsole(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {
    const int columns = terminal_->columns();
    const int rows = terminal_->rows();
    CursorPosition start = terminal_->report_cursor().value_or(CursorPosition{rows, 1});
    model_ = start_screen_model(columns, rows, start);
  }

  void put_item(std::string_view item) override {
    ScreenActions actions;
    screen_put_item(model_, item, actions);
    carry_out(actions);
  }
  void line_end() override {
    ScreenActions actions;
    screen_line_end(model_, actions);
    carry_out(actions);
  }
  void clear() {
    ScreenActions actions;
    screen_clear(model_, actions);
    carry_out(actions);
  }

  // The command gets the whole terminal, the cursor shown where the console stands.
  void release() {
    ScreenActions actions;
    screen_touch(model_, actions);
    carry_out(actions);
    give_terminal_back();
  }

  // The cursor is read back where the command left it; the text area is taken again.
  void reclaim() {
    if (!model_.screen_used) return;
    if (std::optional<CursorPosition> where = terminal_->report_cursor())
      screen_reclaim(model_, *where);
    take_terminal();
    sync_cursor();
    terminal_->flush();
  }

  void end() {
    if (model_.screen_used) give_terminal_back();
  }

 private:
  // The terminal as the console writes on it: scroll region = the text area, no auto-wrap
  // (the console wraps itself), cursor hidden.
  void take_terminal() {
    terminal_->reset_attributes();
    terminal_->set_scroll_region(1, model_.rows - 1);
    terminal_->set_auto_wrap(false);
    terminal_->set_cursor_visible(false);
    known_.reset();
  }

  void give_terminal_back() {
    terminal_->reset_scroll_region();
    terminal_->set_auto_wrap(true);
    terminal_->reset_attributes();
    known_.reset();
    sync_cursor();
    terminal_->set_cursor_visible(true);
    terminal_->flush();
  }

  void carry_out(const ScreenActions& actions) {
    if (!model_.screen_used) return;  // nothing was written
    if (!terminal_taken_) {
      take_terminal();
      terminal_taken_ = true;
    }
    // Between two operations the terminal's cursor may have moved (the echo of keys typed
    // ahead, for one): every operation starts with a cursor address.
    known_.reset();
    for (const ScreenAction& action : actions) {
      switch (action.kind) {
        case ScreenAction::show:
          move_to({action.row, action.column});
          terminal_->put_glyph(action.byte);
          if (action.column < model_.columns)
            known_ = CursorPosition{action.row, action.column + 1};
          else
            known_.reset();
          break;
        case ScreenAction::scroll_text_area:
          terminal_->scroll_up();
          known_.reset();
          break;
        case ScreenAction::clear_screen:
          terminal_->clear_all();
          known_ = CursorPosition{1, 1};
          break;
        case ScreenAction::clear_text_area:
          for (int row = 1; row < model_.rows; ++row) {
            move_to({row, 1});
            terminal_->clear_to_row_end();
          }
          break;
        case ScreenAction::clear_row_rest:
          move_to({action.row, action.column});
          terminal_->clear_to_row_end();
          break;
        case ScreenAction::bell:
          terminal_->bell();
          break;
      }
    }
    sync_cursor();
    terminal_->flush();
  }

  void move_to(CursorPosition at) {
    if (known_ != at) terminal_->move_cursor(at);
    known_ = at;
  }

  // The terminal's cursor follows the console cursor (a full row keeps it in column W).
  void sync_cursor() {
    CursorPosition at = model_.cursor;
    if (at.column > model_.columns) at.column = model_.columns;
    move_to(at);
  }

  std::unique_ptr<Terminal> terminal_;
  ScreenModel model_;
  std::optional<CursorPosition> known_;  // where the terminal's cursor stands, when known
  bool terminal_taken_ = false;
};

class StreamConsole final : public ConsoleSink {
 public:
  StreamConsole(int fd, std::unique_ptr<Terminal> user_terminal)
      : fd_(fd), user_terminal_(std::move(user_terminal)) {
    if (user_terminal_) route_.columns = user_terminal_->columns();
  }

  void put_item(std::string_view item) override {
    std::string out;
    stdout_put_item(route_, item, out);
    write(out);
  }
  void line_end() override {
    std::string out;
    stdout_line_end(route_, out);
    write(out);
  }
  // The user's screen is cleared, unless it is another program's now (this one runs in the
  // background); nothing goes to standard output.
  void clear() {
    if (!user_terminal_ || !user_terminal_->in_foreground()) return;
    user_terminal_->clear_all();
    user_terminal_->flush();
  }

 private:
  // A write that fails is ignored: the console goes on with the next item.
  void write(const std::string& bytes) {
    if (!bytes.empty()) sys::write_all(fd_, bytes);
  }

  int fd_;
  std::unique_ptr<Terminal> user_terminal_;
  StdoutRoute route_;
};

std::unique_ptr<ScreenConsole> screen_console;
std::unique_ptr<StreamConsole> stream_console;

}  // namespace

void start_console_with(ConsoleSetup setup) {
  reset_console();
  if (setup.screen) {
    screen_console = std::make_unique<ScreenConsole>(std::move(setup.screen));
    set_console_sink(screen_console.get());
  } else {
    stream_console =
        std::make_unique<StreamConsole>(setup.output_fd, std::move(setup.user_terminal));
    set_console_sink(stream_console.get());
  }
  register_command_handover(release_screen, reclaim_screen);
}

void reset_console() {
  set_console_sink(nullptr);
  screen_console.reset();
  stream_console.reset();
}

void start_console() { start_console_with(find_console_setup()); }

void clear_screen() {
  if (screen_console)
    screen_console->clear();
  else if (stream_console)
    stream_console->clear();
}

void release_screen() {
  if (screen_console) screen_console->release();
}

void reclaim_screen() {
  if (screen_console) screen_console->reclaim();
}

void end_console() {
  if (screen_console) screen_console->end();
}

}  // namespace tunecut
