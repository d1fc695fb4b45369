// The untrapped-error report, as text.
#include "base/error/untrapped_report.h"

#include <cstdio>

namespace tunecut {

std::string untrapped_report(const RaisedError& error) {
  std::string report = "\r\n";
  report += error_text(error.number);
  // Ten bytes hold two groups of four hex digits, the colon and the terminating zero. The parts
  // are 16-bit, so 0x1A and 0x2F give 001A:002F and no value needs more.
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.where.segment),
                static_cast<unsigned>(error.where.offset));
  report += " in line No line number in module ";
  report += module_name_field;
  report += " at address ";
  report += address;
  report += "\r\n";
  return report;
}

}  // namespace tunecut
