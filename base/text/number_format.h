// Writing a single as text: sign position, then up to 7 significant digits in plain or
// exponent form, no zero before the point (' 2.5', '-.5', ' 1E+07').
#pragma once

#include <string>

namespace tunecut {

std::string format_number(float value);

}  // namespace tunecut
