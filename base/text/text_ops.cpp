// Searching, cutting, joining and comparing texts, positions counted from 1.
#include "base/text/text_ops.h"

#include "base/error/error.h"
#include "base/text/text_storage.h"

namespace tunecut {
namespace {

constexpr ErrorNumber illegal_function_call = 5;

}  // namespace

std::int16_t find_text(std::string_view s, std::string_view t, int start) {
  if (start < 1) raise_error(illegal_function_call);
  if (s.empty()) return 0;
  std::size_t from = static_cast<std::size_t>(start) - 1;
  // Handled apart because string_view::find accepts an empty t at the very end: in "abc" from
  // start 4 it would return 3, giving position 4 instead of 0.
  if (t.empty()) return from < s.size() ? static_cast<std::int16_t>(start) : 0;
  if (from >= s.size()) return 0;
  std::size_t found = s.find(t, from);
  // The result fits 16 bits: with s at most 32,767 long, found + 1 is at most 32,767.
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

std::string left_text(std::string_view s, int count) {
  if (count < 0) raise_error(illegal_function_call);
  return make_text(s.substr(0, static_cast<std::size_t>(count)));
}

std::string right_text(std::string_view s, int count) {
  if (count < 0) raise_error(illegal_function_call);
  std::size_t n = static_cast<std::size_t>(count);
  // Comparing first keeps s.size() - n from wrapping around: for "ab" and 3 the unsigned
  // difference would be huge.
  return make_text(n >= s.size() ? s : s.substr(s.size() - n));
}

std::string mid_text(std::string_view s, int start, int count) {
  if (count < 0) raise_error(illegal_function_call);
  if (start < 1) raise_error(illegal_function_call);
  std::size_t from = static_cast<std::size_t>(start) - 1;
  // substr throws std::out_of_range once from exceeds s.size(), so a start far past the end has to
  // return its empty text here.
  if (from >= s.size()) return make_text({});
  return make_text(s.substr(from, static_cast<std::size_t>(count)));
}

std::string join_text(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > static_cast<std::size_t>(max_text_length))
    raise_error(illegal_function_call);
  return make_text(a, b);
}

bool text_equal(std::string_view a, std::string_view b) { return a == b; }

}  // namespace tunecut
