// Holding, flooring and rounding numbers. The rounding mode is never touched: holding and
// rounding go to the nearest value, ties to even, and flooring needs no mode of its own.
#include "base/text/number_hold.h"

#include <cmath>

#include "base/error/error.h"

namespace tunecut {
namespace {

// 2^128 - 2^103: halfway between the largest single and 2^128; from here on the nearest
// single would be infinite.
constexpr double single_limit = 0x1.ffffffp127;

}  // namespace

float to_single(double value) {
  if (!(std::fabs(value) < single_limit)) raise_error(6);
  return static_cast<float>(value);
}

double floor_number(double value) { return std::floor(value); }
float floor_number(float value) { return std::floor(value); }

std::int16_t round_to_int16(double value) {
  double below = std::floor(value);
  double fraction = value - below;  // exact: the fraction of a double is a double
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) nearest = below + 1.0;
  if (!(nearest >= -32768.0 && nearest <= 32767.0)) raise_error(6);
  return static_cast<std::int16_t>(nearest);
}

}  // namespace tunecut
