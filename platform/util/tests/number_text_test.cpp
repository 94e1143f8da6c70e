/*
 * Checks the conversions between numbers and text in both directions, mostly with tables: a struct
 * pairs an input with the result it must give, a parameterised fixture checks it row by row, and
 * an empty optional stands for text the parser must refuse. A round-trip test feeds the general
 * formatter's output to both real-number parsers, and another compares the two-decimal formatter
 * with integer arithmetic. The last fixture switches the process-wide locale, so its tear-down has
 * to run before another test can rely on a decimal point.
 */
#include "platform/util/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "platform/util/random.h"

namespace voltrix::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN differs from itself under ==, so it serves here only as an input whose text is compared, not
// as an expected value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct DoubleText {
  double value;
  const char* text;
};

class FormatGeneralDouble : public ::testing::TestWithParam<DoubleText> {};

TEST_P(FormatGeneralDouble, WritesAtMostSevenSignificantDigits) {
  EXPECT_EQ(FormatGeneral(GetParam().value), GetParam().text);
}

// The form is chosen after rounding to seven digits. 9999999.5 ties to the even 10000000, which
// has eight digits, and so becomes 1E+07; 0.0000999999996 rounds up to 0.0001 and so stays plain.
// Trailing zeros go, and the exponent has a sign and at least two digits.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGeneralDouble,
    ::testing::Values(DoubleText{3, "3"}, DoubleText{2.5, "2.5"}, DoubleText{0.33, "0.33"},
                      DoubleText{-0.66, "-0.66"}, DoubleText{100, "100"}, DoubleText{0.1, "0.1"},
                      DoubleText{123.456, "123.456"}, DoubleText{1.0 / 3.0, "0.3333333"},
                      DoubleText{2.0 / 3.0, "0.6666667"}, DoubleText{1234567, "1234567"},
                      DoubleText{9999999, "9999999"}, DoubleText{1234567.8, "1234568"},
                      // Exact halves at the seventh digit go to the even neighbour.
                      DoubleText{1234567.5, "1234568"}, DoubleText{1234568.5, "1234568"},
                      // The exponent form starts at 1E+07 and below 0.0001.
                      DoubleText{1e7, "1E+07"}, DoubleText{9999999.5, "1E+07"},
                      DoubleText{12345678, "1.234568E+07"}, DoubleText{123456789, "1.234568E+08"},
                      DoubleText{1.5e7, "1.5E+07"}, DoubleText{0.0001, "0.0001"},
                      DoubleText{0.00012345678, "0.0001234568"},
                      DoubleText{0.0000999999996, "0.0001"}, DoubleText{1e-5, "1E-05"},
                      DoubleText{0.00001234, "1.234E-05"}, DoubleText{-1.5e-7, "-1.5E-07"},
                      DoubleText{1e100, "1E+100"}, DoubleText{1e-100, "1E-100"},
                      DoubleText{DBL_MAX, "1.797693E+308"}, DoubleText{5e-324, "4.940656E-324"},
                      // Zeros never show a sign; non-finite values are words.
                      DoubleText{0.0, "0"}, DoubleText{-0.0, "0"}, DoubleText{kNaN, "NaN"},
                      DoubleText{kInf, "Infinity"}, DoubleText{-kInf, "-Infinity"}));

// Being a float, the field holds the rounded value rather than the decimal in the table: 0.1f is
// 0.10000000149..., which seven digits turn back into 0.1.
struct FloatText {
  float value;
  const char* text;
};

class FormatGeneralFloat : public ::testing::TestWithParam<FloatText> {};

TEST_P(FormatGeneralFloat, WritesTheFloatsValueToSevenDigits) {
  EXPECT_EQ(FormatGeneral(GetParam().value), GetParam().text);
  // A float widened to double reads the same, so callers need not care which overload runs.
  EXPECT_EQ(FormatGeneral(static_cast<double>(GetParam().value)), GetParam().text);
}

// 16777217 has no float of its own and becomes 16777216, hence 1.677722E+07.
INSTANTIATE_TEST_SUITE_P(Values, FormatGeneralFloat,
                         ::testing::Values(FloatText{0.1f, "0.1"}, FloatText{0.3f, "0.3"},
                                           FloatText{2.5f, "2.5"}, FloatText{0.33f, "0.33"},
                                           FloatText{-0.66f, "-0.66"}, FloatText{12.34f, "12.34"},
                                           FloatText{1.0f / 3.0f, "0.3333333"},
                                           FloatText{1e-5f, "1E-05"}, FloatText{1e7f, "1E+07"},
                                           FloatText{16777217.0f, "1.677722E+07"},
                                           FloatText{FLT_MAX, "3.402823E+38"},
                                           FloatText{1e-45f, "1.401298E-45"}));

TEST(FormatGeneral, ReadsBackToTheSameText) {
  // Any float, written and read again, is within the seventh digit of where it was, and writes
  // the same text again: the exponent and plain forms agree with the parser.
  Random random(20240501);
  for (int i = 0; i < 20000; ++i) {
    // Random bits spread the samples over all exponents and both signs, subnormals included, where
    // uniformly drawn values would nearly all be of similar size.
    const std::uint32_t bits = random.NextUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // Infinity and NaN are written as words, which the parsers refuse.
    if (!std::isfinite(value)) continue;
    const std::string text = FormatGeneral(value);
    const std::optional<float> asFloat = ParseFloat(text);
    const std::optional<double> asDouble = ParseDouble(text);
    ASSERT_TRUE(asFloat.has_value()) << text;
    ASSERT_TRUE(asDouble.has_value()) << text;
    // The text is rewritten from the double because a float keeps only six decimal digits for
    // certain, a double fifteen.
    EXPECT_EQ(FormatGeneral(*asDouble), text);
    // Seven digits are within 5e-7 of the value; the nearest float adds at most 2^-24.
    const double error = std::fabs(static_cast<double>(*asFloat) - value);
    // 5e-7 plus 2^-24 (about 0.6e-7) is 5.6e-7, rounded up to 5.7e-7. The constant term covers
    // subnormals, whose spacing stays at 1.4e-45 however small the value is.
    EXPECT_LE(error, std::fabs(value) * 5.7e-7 + 1.5e-45) << text;
  }
}

class FormatFixed2Cases : public ::testing::TestWithParam<DoubleText> {};

TEST_P(FormatFixed2Cases, WritesTwoDecimals) {
  EXPECT_EQ(FormatFixed2(GetParam().value), GetParam().text);
}

// 0.125 is 12.5 hundredths and gives 0.13, where half-to-even would give 0.12, so the tie rule
// differs from FormatGeneral's. Float rows widen exactly, which keeps the float's own error in the
// input.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatFixed2Cases,
    ::testing::Values(
        DoubleText{12.3, "12.30"}, DoubleText{7, "7.00"}, DoubleText{2.5, "2.50"},
        DoubleText{0, "0.00"}, DoubleText{99.999, "100.00"}, DoubleText{-99.999, "-100.00"},
        DoubleText{1e20, "100000000000000000000.00"},
        // Exact halves round away from zero.
        DoubleText{0.125, "0.13"}, DoubleText{0.375, "0.38"}, DoubleText{0.625, "0.63"},
        DoubleText{1.875, "1.88"}, DoubleText{-0.125, "-0.13"}, DoubleText{-2.375, "-2.38"},
        // Decimal halves are not halves in binary: the exact value decides.
        DoubleText{-0.005, "-0.01"},  // the double is -0.005000000000000000104...
        DoubleText{static_cast<float>(-0.005f), "0.00"},   // the float is -0.00499999988...
        DoubleText{1.005, "1.00"},                         // 1.00499999999999989...
        DoubleText{2.675, "2.67"},                         // 2.67499999999999982...
        DoubleText{static_cast<float>(12.345f), "12.35"},  // 12.3450002670...
        // Nothing rounds to a signed zero.
        DoubleText{-0.0, "0.00"}, DoubleText{-0.004, "0.00"}, DoubleText{-1e-300, "0.00"},
        DoubleText{kNaN, "NaN"}, DoubleText{-kInf, "-Infinity"}));

TEST(FormatFixed2, HalvesRoundAwayFromZeroOnEveryEighth) {
  // Every multiple of 1/8 in [-25, 25] against whole-number arithmetic: hundredths = 12.5 k,
  // halves away from zero.
  for (int k = -200; k <= 200; ++k) {
    const long twice = 25L * k;  // twice the hundredths
    // An odd value is a half. Stepping it one away from zero makes the truncating division land on
    // the outer neighbour: k = 1 gives 25, then 26 / 2 = 13; k = -1 gives -13.
    const long hundredths = twice % 2 == 0 ? twice / 2 : (twice + (k > 0 ? 1 : -1)) / 2;
    // The sign is printed apart because -13 / 100 is 0 and would lose it; %02ld keeps both
    // decimals, so 100 hundredths read 1.00.
    const long magnitude = hundredths < 0 ? -hundredths : hundredths;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%s%ld.%02ld", hundredths < 0 ? "-" : "",
                  magnitude / 100, magnitude % 100);
    EXPECT_EQ(FormatFixed2(k / 8.0), expected) << "k = " << k;
  }
}

TEST(FormatTime, ShowsTwoDecimalsAndSeconds) {
  EXPECT_EQ(FormatTime(12.34), "12.34s");
  EXPECT_EQ(FormatTime(7), "7.00s");
  EXPECT_EQ(FormatTime(0.0), "0.00s");
  EXPECT_EQ(FormatTime(12.345f), "12.35s");
  EXPECT_EQ(FormatTime(-0.001), "0.00s");
}

TEST(FormatClock, ShowsWholeSeconds) {
  EXPECT_EQ(FormatClock(12), "12s");
  EXPECT_EQ(FormatClock(0), "0s");
  EXPECT_EQ(FormatClock(-3), "-3s");
  // The smallest int has no positive counterpart, so negating it before writing the digits would
  // overflow.
  EXPECT_EQ(FormatClock(std::numeric_limits<int>::min()), "-2147483648s");
}

struct IntText {
  const char* text;
  std::optional<int> value;
};

class ParseIntCases : public ::testing::TestWithParam<IntText> {};

TEST_P(ParseIntCases, AcceptsOnlyWholeSignedNumbers) {
  EXPECT_EQ(ParseInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Both limits of int are accepted, and one step past either is refused rather than clamped. A
// trailing space or letter refuses the whole text instead of ending the number early.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseIntCases,
    ::testing::Values(IntText{"0", 0}, IntText{"42", 42}, IntText{"-42", -42}, IntText{"+42", 42},
                      IntText{"007", 7}, IntText{"-0", 0}, IntText{"2147483647", 2147483647},
                      IntText{"-2147483648", std::numeric_limits<int>::min()}, IntText{"", {}},
                      IntText{"-", {}}, IntText{"+", {}}, IntText{"+-1", {}}, IntText{"-+1", {}},
                      IntText{"--1", {}}, IntText{"++1", {}}, IntText{" 1", {}}, IntText{"1 ", {}},
                      IntText{"1,000", {}}, IntText{"1.000", {}}, IntText{"1'000", {}},
                      IntText{"1.5", {}}, IntText{"1e3", {}}, IntText{"0x10", {}},
                      IntText{"2147483648", {}}, IntText{"-2147483649", {}}, IntText{"abc", {}},
                      IntText{"12a", {}}));

struct RealText {
  const char* text;
  std::optional<double> value;  // as a float for ParseFloat, as a double for ParseDouble
};

// Texts both parsers take or both refuse.
const RealText kRealTexts[] = {
    {"2.5", 2.5},    {"-0.66", -0.66}, {"+1.5", 1.5},    {"3", 3},         {".5", 0.5},
    {"-.5", -0.5},   {"5.", 5},        {"1e-5", 1e-5},   {"1E+07", 1e7},   {"2E7", 2e7},
    {"0.1", 0.1},    {"007.50", 7.5},  {"", {}},         {"1,5", {}},      {"1.000,5", {}},
    {"1,000.5", {}}, {"1 000", {}},    {" 1.5", {}},     {"1.5 ", {}},     {"1.5s", {}},
    {"inf", {}},     {"-inf", {}},     {"infinity", {}}, {"Infinity", {}}, {"nan", {}},
    {"NaN", {}},     {"1e", {}},       {"1e+", {}},      {".", {}},        {"-", {}},
    {"+", {}},       {"+-1", {}},      {"-+1", {}},      {"0x1p3", {}},    {"1..5", {}},
    {"1.5.2", {}},   {"1e309", {}}};

TEST(ParseFloat, AcceptsOnlyPlainDecimalNumbers) {
  for (const RealText& c : kRealTexts) {
    // The table's double is narrowed to the nearest float, so 0.1 is expected as 0.1f; an empty
    // entry stays empty.
    const std::optional<float> expected =
        c.value ? std::optional<float>(static_cast<float>(*c.value)) : std::nullopt;
    EXPECT_EQ(ParseFloat(c.text), expected) << '"' << c.text << '"';
  }
}

TEST(ParseDouble, AcceptsOnlyPlainDecimalNumbers) {
  for (const RealText& c : kRealTexts) {
    EXPECT_EQ(ParseDouble(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseFloat, RefusesNumbersBeyondTheFloatRange) {
  // This text lies just above FLT_MAX, but FLT_MAX is still the nearest float, so it rounds into
  // range and is accepted.
  EXPECT_EQ(ParseFloat("3.4028235e38"), FLT_MAX);
  EXPECT_EQ(ParseFloat("1e39"), std::nullopt);
  // Less than half the smallest subnormal float, this would round to zero; it is refused instead
  // of read as 0.
  EXPECT_EQ(ParseFloat("1e-50"), std::nullopt);
  // The same texts fit a double.
  EXPECT_EQ(ParseDouble("1e39"), 1e39);
  EXPECT_EQ(ParseDouble("1e-50"), 1e-50);
}

TEST(ParseFloat, KeepsTheSignOfZero) {
  ASSERT_TRUE(ParseFloat("-0").has_value());
  // -0 equals 0 under ==, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(*ParseFloat("-0")));
  EXPECT_FALSE(std::signbit(*ParseFloat("+0")));
}

// Switches the process (C and C++) to a German locale, whose decimal separator is a comma, and
// back to what it was afterwards.
class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name only asks for the current locale. The answer may be overwritten by the next
    // setlocale call, so it is copied into a string first.
    saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        // std::locale throws for an unknown name, so it is built only once setlocale has accepted
        // it.
        std::locale::global(std::locale(name));
        active = true;
        return;
      }
    }
  }
  void TearDown() override {
    // Setting the classic C++ locale also resets the C locale to "C", so the saved one must be put
    // back second.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
  }
  std::string saved;
  bool active = false;
};

TEST_F(GermanLocale, NumbersReadAndWriteTheSameAsInTheCLocale) {
  if (!active) {
    GTEST_SKIP() << "no German locale (de_DE.UTF-8) is installed here, so the comma-separator "
                    "case cannot be shown; install it (locale-gen) to run this test";
  }
  // The locale really is in force: printf writes a comma now.
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  ASSERT_STREQ(printed, "2,5");

  EXPECT_EQ(FormatGeneral(2.5), "2.5");
  EXPECT_EQ(FormatGeneral(-0.66f), "-0.66");
  EXPECT_EQ(FormatGeneral(1234567.0), "1234567");
  EXPECT_EQ(FormatGeneral(1.5e7), "1.5E+07");
  EXPECT_EQ(FormatFixed2(1234.5), "1234.50");
  EXPECT_EQ(FormatTime(12.34), "12.34s");
  // German digit grouping would write 12.345s.
  EXPECT_EQ(FormatClock(12345), "12345s");
  EXPECT_EQ(ParseFloat("2.5"), 2.5f);
  // A parser that followed the locale would take this as 2.5, and 1.234 below as 1234.
  EXPECT_EQ(ParseFloat("2,5"), std::nullopt);
  EXPECT_EQ(ParseDouble("1.5E+07"), 1.5e7);
  EXPECT_EQ(ParseInt("1234"), 1234);
  EXPECT_EQ(ParseInt("1.234"), std::nullopt);
}

}  // namespace
}  // namespace voltrix::test
