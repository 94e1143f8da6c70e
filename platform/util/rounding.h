#pragma once
// "Rounded" in this game always means to the nearest whole number, halves to the even neighbour,
// so 2.5 and 1.5 both round to 2 and a column of rounded figures does not drift upward.

namespace voltrix {

/// The nearest whole number, halves to the even one (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> -0,
/// -1.5 -> -2). NaN and infinities come back unchanged. Expects the default floating-point
/// rounding mode (round to nearest), which the game never changes.
double RoundHalfEven(double value);

/// RoundHalfEven as an int. A value beyond the int range gives the nearest end of the range, and
/// NaN gives 0, so a stray value never becomes undefined behaviour.
int RoundToInt(double value);

}  // namespace voltrix
