// A terminal for in-process tests of the console's screen: a grid of bytes that carries
// out the Terminal controls as a real terminal would, and tells what it shows.
#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/console/terminal.h"

namespace tunecut::testing {

class FakeTerminal final : public Terminal {
 public:
  FakeTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(rows, std::string(columns, ' ')), bottom_(rows) {}

  // What report_cursor gives, one answer per call; none left: the terminal does not answer.
  std::deque<std::optional<CursorPosition>> reports;

  // The screen: row r (1-based) as bytes, all W of them.
  const std::string& row(int r) const { return cells_.at(r - 1); }
  std::string& row(int r) { return cells_.at(r - 1); }
  CursorPosition cursor() const { return cursor_; }
  bool cursor_visible() const { return visible_; }
  bool auto_wrap() const { return auto_wrap_; }
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  int bells() const { return bells_; }
  int flushes() const { return flushes_; }

  int columns() override { return columns_; }
  int rows() override { return rows_; }
  std::optional<CursorPosition> report_cursor() override {
    if (reports.empty()) return std::nullopt;
    auto answer = reports.front();
    reports.pop_front();
    return answer;
  }
  void set_scroll_region(int top, int bottom) override {
    top_ = top;
    bottom_ = bottom;
    cursor_ = {1, 1};  // as DECSTBM does
  }
  void reset_scroll_region() override { set_scroll_region(1, rows_); }
  void scroll_up() override {
    for (int r = top_; r < bottom_; ++r) row(r) = row(r + 1);
    row(bottom_) = std::string(columns_, ' ');
    cursor_ = {bottom_, 1};
  }
  void move_cursor(CursorPosition at) override { cursor_ = at; }
  void put_glyph(unsigned char byte) override {
    row(cursor_.row)[cursor_.column - 1] = static_cast<char>(byte);
    if (cursor_.column < columns_) ++cursor_.column;
  }
  void clear_all() override {
    for (auto& r : cells_) r.assign(columns_, ' ');
    cursor_ = {1, 1};
  }
  void clear_to_row_end() override {
    std::fill(row(cursor_.row).begin() + (cursor_.column - 1), row(cursor_.row).end(), ' ');
  }
  void set_cursor_visible(bool visible) override { visible_ = visible; }
  void set_auto_wrap(bool on) override { auto_wrap_ = on; }
  void reset_attributes() override {}
  void bell() override { ++bells_; }
  void flush() override { ++flushes_; }

 private:
  int columns_, rows_;
  std::vector<std::string> cells_;
  CursorPosition cursor_;
  int top_ = 1, bottom_;
  bool visible_ = true, auto_wrap_ = true;
  int bells_ = 0, flushes_ = 0;
};

}  // namespace tunecut::testing
