// Holding, flooring and rounding: where a single cannot hold a value, where the floor
// lies for both kinds, and which whole number a halfway value goes to.
#include "base/text/number_hold.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/text/number_read.h"
#include "testing/raised_error.h"

namespace tunecut {
namespace {

using testing::raised_number;

TEST(ToSingle, NearestSingleTiesToEvenAndSixBeyondTheRange) {
  struct Case {
    double value;
    float held;
    ErrorNumber error = 0;
  };
  // clang-format off
  const Case cases[] = {
      {16777217.0, 16777216.0f},  // a single cannot hold 16,777,217: the tie goes to even
      {16777219.0, 16777220.0f},
      {1.0 + 0x1p-24, 1.0f},                 // halfway, to the even neighbour
      {1.0 + 0x1.8p-23, 1.0f + 0x1p-22f},    // halfway, to the even neighbour above
      {0x1.0000010000001p0, 1.0f + 0x1p-23f},  // just above halfway
      {0.1, 0.1f},
      {-2.5, -2.5f},
      {3.4e38, 3.4e38f},
      {0x1.fffffefffffffp127, std::numeric_limits<float>::max()},  // just below the limit
      {0x1.ffffffp127, 0, 6},  // 2^128 - 2^103, halfway to 2^128
      {-0x1.ffffffp127, 0, 6},
      {3.5e38, 0, 6},
      {1e39, 0, 6},
      {1e-40, 1e-40f},  // subnormal
      {1e-46, 0.0f},
      {0x1p-150, 0.0f},          // half the smallest subnormal, to the even 0
      {0x1.8p-149, 0x1p-148f},   // halfway between two subnormals, to the even one
  };
  // clang-format on
  for (const auto& c : cases) {
    float got = 0;
    ErrorNumber error = raised_number([&] { got = to_single(c.value); });
    EXPECT_EQ(error, c.error) << "value=" << c.value;
    if (c.error == 0) {
      EXPECT_EQ(got, c.held) << "value=" << c.value;
    }
  }
  EXPECT_EQ(raised_number([] { to_single(std::numeric_limits<double>::infinity()); }), 6);
  EXPECT_EQ(raised_number([] { to_single(std::numeric_limits<double>::quiet_NaN()); }), 6);
}

TEST(ToSingle, HoldingASumRoundsItOnce) {
  // Adding 1 to 16,777,216 and holding the sum gives 16,777,216 again.
  float big = to_single(16777216.0);
  EXPECT_EQ(to_single(double{big} + 1.0), 16777216.0f);
  EXPECT_EQ(to_single(double{big} + 3.0), 16777220.0f);
}

TEST(FloorNumber, GreatestWholeNumberNotAbove) {
  // clang-format off
  const double doubles[][2] = {
      {2.7, 2},   {-0.5, -1}, {-2, -2}, {0.3, 0}, {2.99999999, 2},
      {-1e-300, -1}, {0x1.fffffffffffffp51, 0x1.ffffffffffffep51},  // 2^52 - 0.5
      {-0x1.fffffffffffffp51, -0x1p52}, {0x1p60 + 0x1p9, 0x1p60 + 0x1p9}, {1e308, 1e308},
  };
  // clang-format on
  for (const auto& c : doubles) EXPECT_EQ(floor_number(c[0]), c[1]) << "value=" << c[0];
  // clang-format off
  const float singles[][2] = {
      {2.7f, 2},   {-0.5f, -1}, {-2, -2}, {0x1.fffffep22f, 0x1.fffffcp22f},  // 2^23 - 0.5
      {-0x1.fffffep22f, -0x1p23f}, {3e38f, 3e38f}, {-1e-40f, -1},
  };
  // clang-format on
  for (const auto& c : singles) EXPECT_EQ(floor_number(c[0]), c[1]) << "value=" << c[0];
  // Flooring keeps the sign of zero.
  EXPECT_TRUE(std::signbit(floor_number(-0.0)));
}

TEST(FloorNumber, FlooringBeforeHoldingDiffersFromHoldingBeforeFlooring) {
  double read = read_number("2.99999999");
  EXPECT_EQ(to_single(floor_number(read)), 2.0f);  // floor of the double, then held
  EXPECT_EQ(floor_number(to_single(read)), 3.0f);  // held (the single 3), then floored
  // The comparison of a double with a single goes by their exact values.
  EXPECT_LT(read, to_single(read));
}

TEST(RoundToInt16, NearestTiesToEvenAndSixOutsideSixteenBits) {
  struct Case {
    double value;
    std::int16_t rounded;
    ErrorNumber error = 0;
  };
  // clang-format off
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-2.5, -2}, {-0.5, 0}, {-1.5, -2},
      {0.49999999999999994, 0}, {2.5000000000000004, 3}, {-2.7, -3}, {7, 7},
      {32767.4, 32767}, {-32768.5, -32768}, {-32767.5, -32768},
      {32767.5, 0, 6}, {40000, 0, 6}, {-32768.6, 0, 6}, {1e300, 0, 6},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::int16_t got = 0;
    ErrorNumber error = raised_number([&] { got = round_to_int16(c.value); });
    EXPECT_EQ(error, c.error) << "value=" << c.value;
    if (c.error == 0) {
      EXPECT_EQ(got, c.rounded) << "value=" << c.value;
    }
  }
  EXPECT_EQ(raised_number([] { round_to_int16(std::numeric_limits<double>::quiet_NaN()); }), 6);
}

}  // namespace
}  // namespace tunecut
