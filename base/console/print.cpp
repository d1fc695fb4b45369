// Print statements: items go to the console (with its room check) or, for one statement,
// to the target that select_file chose; the statement's end returns output to the console.
#include "base/console/print.h"

#include <string>

#include "base/console/console_sink.h"

namespace tunecut {
namespace {

ConsoleSink* console_sink = nullptr;
PrintTarget* statement_target = nullptr;

void put_item(std::string_view item) {
  if (statement_target != nullptr)
    statement_target->put_bytes(item);
  else if (console_sink != nullptr)
    console_sink->put_item(item);
}

void end_statement() {
  if (statement_target != nullptr) {
    PrintTarget* target = statement_target;
    statement_target = nullptr;  // back to the console even if the line end fails
    target->end_line();
  } else if (console_sink != nullptr) {
    console_sink->line_end();
  }
}

// The print form of an integer: ' 5 ', '-12 ', ' 0 '.
std::string integer_print_form(std::int32_t value, IntegerWidth width) {
  if (width == IntegerWidth::bits16) value = static_cast<std::int16_t>(value);
  std::int64_t v = value;
  std::string digits = std::to_string(v < 0 ? -v : v);
  return (v < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

void set_console_sink(ConsoleSink* sink) { console_sink = sink; }

void print_text(std::string_view text) { put_item(text); }

void print_line(std::string_view text) {
  put_item(text);
  end_statement();
}

void print_integer(std::int32_t value, IntegerWidth width, bool end_line) {
  put_item(integer_print_form(value, width));
  if (end_line) end_statement();
}

void direct_statement_to(PrintTarget* target) { statement_target = target; }
void direct_statement_to_console() { statement_target = nullptr; }

}  // namespace tunecut
