// Reading a number from a text: decimal with blanks ignored inside, E/D exponents, the
// 18-digit rule, radix numbers after '&', type marks. A text without a number reads 0.
#pragma once

#include <string_view>

namespace tunecut {

// Raises 6 beyond the double range and 13 for a type mark that does not fit.
double read_number(std::string_view text);

}  // namespace tunecut
