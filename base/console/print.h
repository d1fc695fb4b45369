// Print statements: items that keep the line open and one that ends it, written to the
// console, or to one open file when select_file directed the statement there.
#pragma once

#include <cstdint>
#include <string_view>

namespace tunecut {

void print_text(std::string_view text);  // one item; the line stays open
void print_line(std::string_view text);  // one item, then the line end

enum class IntegerWidth { bits16, bits32 };
// The print form: sign position (blank or '-'), the digits, one trailing blank.
void print_integer(std::int32_t value, IntegerWidth width, bool end_line);

// Where one print statement goes when it is not the console. The room check of the
// console is skipped for it; the statement's line end becomes end_line().
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual void put_bytes(std::string_view bytes) = 0;
  virtual void end_line() = 0;
};

// Directs the current print statement at target; it returns to the console by itself
// when the statement ends, and when an error is raised.
void direct_statement_to(PrintTarget* target);
void direct_statement_to_console();

}  // namespace tunecut
