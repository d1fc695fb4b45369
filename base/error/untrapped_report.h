// The report of an error that the trap does not take: a line end, the error's text, the
// location clause that says where it was raised, then a line end.
#pragma once

#include <string>

#include "base/error/error.h"

namespace tunecut {

// The module name field of the report: always eight characters.
inline constexpr const char* module_name_field = "TNCUT   ";

std::string untrapped_report(const RaisedError& error);

}  // namespace tunecut
