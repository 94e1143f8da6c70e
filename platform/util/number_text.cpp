#include "platform/util/number_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace voltrix {
namespace {

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// Drops one leading "+", which std::from_chars does not take; a sign after it stays and makes the
// text invalid ("+-5"). Returns false for a text that cannot be a number at all.
bool StripPlus(std::string_view& text) {
  if (text.empty()) return false;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  }
  return true;
}

template <typename Real>
std::optional<Real> ParseReal(std::string_view text) {
  if (!StripPlus(text)) return std::nullopt;
  Real value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string IntText(long long value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(error == std::errc{});
  return std::string(buffer, end);
}

}  // namespace

std::string FormatGeneral(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";

  // "d.dddddde+XX": the value correctly rounded to 7 significant digits, with the exponent that
  // rounding gave (9999999.5 becomes 1.000000e+07, so it takes the exponent form like 1E+07).
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  assert(error == std::errc{} && "7 significant digits always fit in 32 characters");
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find('e');
  std::string digits(1, text[0]);
  digits += text.substr(2, e - 2);
  int exponent = 0;
  for (char c : text.substr(e + 2)) exponent = exponent * 10 + (c - '0');
  if (text[e + 1] == '-') exponent = -exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent > -5 && exponent < 7) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
      }
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "E-" : "E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += IntText(magnitude);
  return out;
}

std::string FormatGeneral(float value) { return FormatGeneral(static_cast<double>(value)); }

std::string FormatFixed2(double value) {
  if (!std::isfinite(value)) return NonFinite(value);

  // The largest double written in full is 309 digits long.
  char buffer[330];
  std::string out;
  // A value exactly halfway between two hundredths is n/8 with n odd (x.125, x.375, x.625,
  // x.875), which scaling by 8 (exact, a power of two) shows. std::to_chars would round it to
  // even; players round it away from zero, so write its three exact decimals and round up by
  // hand. The hundredths digit of such a half is 2 or 7, so raising it never carries.
  const double eighths = value * 8;
  const bool half =
      std::fabs(value) < 0x1p52 && eighths == std::trunc(eighths) && std::fmod(eighths, 2.0) != 0.0;
  if (half) {
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    assert(error == std::errc{});
    out.assign(buffer, end - 1);  // drop the final 5
    ++out.back();
  } else {
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    assert(error == std::errc{});
    out.assign(buffer, end);
  }
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string FormatTime(double seconds) { return FormatFixed2(seconds) + "s"; }

std::string FormatClock(int seconds) { return IntText(seconds) + "s"; }

std::optional<int> ParseInt(std::string_view text) {
  if (!StripPlus(text)) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }

std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

}  // namespace voltrix
