// Numbered errors: the error table, raise_error, and the registered error and end steps.
#include "base/error/error.h"

#include <array>
#include <vector>

#include "base/error/error_steps.h"

namespace tunecut {
namespace {

struct ErrorRow {
  ErrorNumber number;
  std::string_view text;
};

// The array size must match the rows: with too few, the rest would be zero-filled and 0 would
// count as a listed error. Both lookups scan from the front, so they do not depend on the
// ascending order.
constexpr std::array<ErrorRow, 44> error_table{{
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

// The list is created on first use, so a service may register from a static initialiser in another
// file whatever the initialisation order.
std::vector<Step>& error_steps() {
  static std::vector<Step> steps;
  return steps;
}

std::vector<Step>& end_steps() {
  static std::vector<Step> steps;
  return steps;
}

// A stable 16-bit tag for a source file: FNV-1a of its name, folded.
std::uint16_t file_tag(const char* name) {
  std::uint32_t h = 2166136261u;
  // The cast keeps bytes above 127 from being sign-extended into the hash. The unsigned product
  // wraps modulo 2^32.
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  // Folding XORs the upper half into the lower: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C.
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

}  // namespace

std::string_view error_text(ErrorNumber n) {
  for (const auto& row : error_table)
    if (row.number == n) return row.text;
  return "Unprintable error";
}

// The text alone cannot tell this: 255 has a row and 8 has none, yet both read "Unprintable
// error".
bool is_listed_error(ErrorNumber n) {
  for (const auto& row : error_table)
    if (row.number == n) return true;
  return false;
}

// Steps run in the order of registration, and one registered twice runs twice.
void register_error_step(Step step) { error_steps().push_back(step); }
void register_end_step(Step step) { end_steps().push_back(step); }

// The loop walks the live list, so a step must not register or clear steps. It must not raise an
// error either, as raise_error would start this loop again.
void run_error_steps() {
  for (Step step : error_steps()) step();
}

void run_end_steps() {
  for (Step step : end_steps()) step();
}

void clear_registered_steps() {
  error_steps().clear();
  end_steps().clear();
}

// The steps run before the throw, while the failing code's locals still exist. The number is not
// checked against the table, and the line keeps its low 16 bits, so 65537 is stored as 1.
[[noreturn]] void raise_error(ErrorNumber n, const char* file, unsigned line) {
  run_error_steps();
  throw RaisedError{n, {file_tag(file), static_cast<std::uint16_t>(line)}};
}

}  // namespace tunecut
