/*
 * Rounds doubles to whole numbers, with the int form built on the double one and clamped.
 */
#include "platform/util/rounding.h"

#include <cassert>
#include <cfenv>
#include <climits>
#include <cmath>

namespace voltrix {

double RoundHalfEven(double value) {
  assert(std::fegetround() == FE_TONEAREST &&
         "someone changed the floating-point rounding mode; rounding would no longer be half-even");
  return std::nearbyint(value);
}

int RoundToInt(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = RoundHalfEven(value);
  // Clamping comes before the cast, which is undefined outside int; infinities end here too.
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(rounded);
}

}  // namespace voltrix
