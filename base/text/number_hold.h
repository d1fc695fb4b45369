// Holding, flooring and rounding numbers: every variable of the tool is a single.
// Numbers compare with the language's own operators: the ordinary order, -0 equal to +0,
// a single against a double by its exact value.
#pragma once

#include <cstdint>

namespace tunecut {

// The nearest single, ties to even; raises 6 at a magnitude of 2^128 - 2^103 or more.
// Too small for a normal single gives a subnormal single or 0, without an error.
float to_single(double value);

// The greatest whole number not above the value, of the same kind. Never raises.
double floor_number(double value);
float floor_number(float value);

// The nearest whole number, ties to even; raises 6 outside -32768..32767.
std::int16_t round_to_int16(double value);

}  // namespace tunecut
