/*
 * Checks rounding to the nearest whole number with halves going to the even neighbour, once with
 * the result kept as a double and once as an int. The double version keeps NaN, infinity and the
 * sign of zero. An int can hold none of these, so that version clamps to its limits and turns NaN
 * into 0.
 */
#include "platform/util/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace voltrix::test {
namespace {

struct RoundCase {
  double value;
  double rounded;
};

class RoundHalfEvenCases : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenCases, GoesToTheNearestWholeNumberAndHalvesToEven) {
  const RoundCase c = GetParam();
  const double rounded = RoundHalfEven(c.value);
  EXPECT_EQ(rounded, c.rounded) << c.value;
  // 0.0 == -0.0 holds, so the sign needs its own check: -0.5 must give -0.0.
  EXPECT_EQ(std::signbit(rounded), std::signbit(c.rounded)) << c.value;
}

// 0.49999999999999994 and 2^52 + 1 catch rounding by adding 0.5 and taking the floor, which would
// give 1 and 2^52 + 2.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEvenCases,
    ::testing::Values(RoundCase{0.5, 0.0}, RoundCase{1.5, 2.0}, RoundCase{2.5, 2.0},
                      RoundCase{3.5, 4.0}, RoundCase{-0.5, -0.0}, RoundCase{-1.5, -2.0},
                      RoundCase{-2.5, -2.0}, RoundCase{1.4, 1.0}, RoundCase{1.6, 2.0},
                      RoundCase{-1.6, -2.0}, RoundCase{0.49999999999999994, 0.0},
                      RoundCase{4503599627370497.0, 4503599627370497.0}, RoundCase{1e300, 1e300},
                      RoundCase{std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity()}));

TEST(RoundHalfEven, KeepsNaN) {
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

struct IntRoundCase {
  double value;
  int rounded;
};

class RoundToIntCases : public ::testing::TestWithParam<IntRoundCase> {};

TEST_P(RoundToIntCases, RoundsHalvesToEvenAndSaturates) {
  EXPECT_EQ(RoundToInt(GetParam().value), GetParam().rounded) << GetParam().value;
}

// 2147483647.5 rounds to 2147483648 and clamps to INT_MAX. The limit has to apply before the cast,
// since converting an out-of-range double to int is undefined.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundToIntCases,
    ::testing::Values(IntRoundCase{2.5, 2}, IntRoundCase{3.5, 4}, IntRoundCase{-2.5, -2},
                      IntRoundCase{-3.5, -4}, IntRoundCase{0.5, 0}, IntRoundCase{-0.5, 0},
                      IntRoundCase{12.49, 12}, IntRoundCase{2147483646.5, 2147483646},
                      IntRoundCase{2147483647.4, INT_MAX}, IntRoundCase{2147483647.5, INT_MAX},
                      IntRoundCase{-2147483648.5, INT_MIN}, IntRoundCase{1e10, INT_MAX},
                      IntRoundCase{-1e10, INT_MIN},
                      IntRoundCase{std::numeric_limits<double>::infinity(), INT_MAX},
                      IntRoundCase{std::numeric_limits<double>::quiet_NaN(), 0}));

}  // namespace
}  // namespace voltrix::test
