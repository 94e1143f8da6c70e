#pragma once
// Numbers in texts: what the player reads on screen and what the game stores and exchanges.
// Every form here is independent of the process locale ("." as the decimal separator, no digit
// grouping), because a stored "2.5" must read back as 2.5 on a device set to German.
#include <optional>
#include <string>
#include <string_view>

namespace voltrix {

/// The general form with at most 7 significant digits: the value rounded to 7 significant digits
/// (nearest, ties to even on its exact binary value), trailing zeros and a bare "." removed.
/// Plain decimals when the decimal exponent is from -5 (exclusive) to 7 (exclusive), so 0.0001
/// reads "0.0001" and 0.00001 reads "1E-05"; otherwise exponent form with a sign and at least two
/// exponent digits ("1.5E+07"). Both zeros read "0"; NaN and infinities read "NaN", "Infinity" and
/// "-Infinity". Examples: 3 -> "3", 2.5 -> "2.5", -0.66 -> "-0.66", 1234567 -> "1234567".
std::string FormatGeneral(double value);
/// The general form of a float, from its exact value: 0.1f reads "0.1", 1/3.0f "0.3333333".
std::string FormatGeneral(float value);

/// Two decimals: 12.3 -> "12.30", 7 -> "7.00". Rounds the exact value to the nearest hundredth,
/// and an exact half (which only 1/8ths such as 0.125 can be) away from zero, as a player rounds
/// a time by hand: 0.125 -> "0.13", -0.125 -> "-0.13". A value that rounds to zero reads "0.00"
/// without a sign, so -0.004 never shows as "-0.00". Non-finite values read as in FormatGeneral.
std::string FormatFixed2(double value);

/// A time on screen: seconds with two decimals and "s", rounded as FormatFixed2 does
/// (12.34 -> "12.34s", 7 -> "7.00s").
std::string FormatTime(double seconds);

/// A clock on screen: whole seconds and "s" (12 -> "12s", -3 -> "-3s").
std::string FormatClock(int seconds);

/// A whole decimal number with an optional single leading "-" or "+", and nothing else: no
/// spaces, no thousands separators, no trailing characters. Empty if the text is not such a
/// number or does not fit in an int. "007" reads 7.
std::optional<int> ParseInt(std::string_view text);

/// A finite decimal number with "." as the separator and an optional exponent ("1.5", "-2",
/// "+.5", "3.", "1e-3", "2E+07"), optionally signed with one "-" or "+", and nothing else: "1,5",
/// "1 000", " 1", "1.5s", "inf" and "nan" are rejected. The value is the nearest float (ties to
/// even). Empty too if the number is outside the float's range, including a nonzero number too
/// small to tell from zero ("1e-50").
std::optional<float> ParseFloat(std::string_view text);
/// As ParseFloat, to the nearest double.
std::optional<double> ParseDouble(std::string_view text);

}  // namespace voltrix
