/*
 * Pins the generator's exact output and then checks the properties its range methods must keep.
 * The first tests compare raw draws with known sequences; later ones check bounds, uniformity,
 * copying and the rule that an empty range takes no draw. Seeds are fixed throughout, so even the
 * statistical tests give the same result on each run. Changing how many draws a method takes
 * shifts everything drawn after it.
 */
#include "platform/util/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace voltrix::test {
namespace {

TEST(Random, MatchesThePublishedPcg32Output) {
  // The reference demo of PCG32 seeds with initial state 42 and stream 54.
  Random random = Random::FromPcgSeed(42, 54);
  const std::array<std::uint32_t, 6> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                                 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (std::uint32_t value : expected) EXPECT_EQ(random.NextUInt32(), value);
}

TEST(Random, SeedExpansionMatchesThePublishedSplitMix64Output) {
  std::uint64_t state = 0;
  // Each call moves the state on, so the order of these lines matters.
  EXPECT_EQ(SplitMix64Next(state), 0xe220a8397b1dcdafu);
  EXPECT_EQ(SplitMix64Next(state), 0x6e789e6aa1b965f4u);
  EXPECT_EQ(SplitMix64Next(state), 0x06c45d188009454fu);
}

struct SeedDraws {
  std::int32_t seed;
  std::array<std::uint32_t, 4> draws;
};

class FrozenDraws : public ::testing::TestWithParam<SeedDraws> {};

// These numbers are what the game's seeds have always drawn (checked against a second, separate
// implementation of the same algorithm); a change here changes the day's road on every device.
TEST_P(FrozenDraws, SeedGivesTheSameDrawsOnEveryBuild) {
  Random random(GetParam().seed);
  for (std::uint32_t value : GetParam().draws) EXPECT_EQ(random.NextUInt32(), value);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FrozenDraws,
    ::testing::Values(SeedDraws{0, {2422489633u, 1176037471u, 2405161421u, 2938897158u}},
                      SeedDraws{1, {1380566492u, 26580016u, 3885459305u, 1473386567u}},
                      SeedDraws{42, {3508393247u, 2846903365u, 3050928809u, 2850731726u}},
                      SeedDraws{-1, {2570196760u, 138528107u, 2212341101u, 2058846735u}},
                      SeedDraws{INT_MAX, {1134549689u, 698915890u, 3315511979u, 2417799192u}},
                      SeedDraws{INT_MIN, {3461944297u, 766956139u, 3249564949u, 3640946782u}}));

TEST(Random, RangeDrawsAreFrozenToo) {
  Random a(42);
  // These agree with draw * span / 2^32: the first draw of seed 42 is 3508393247, which times 100
  // and divided by 2^32 is 81.68, giving 81.
  for (int expected : {81, 66, 71, 66, 96, 61, 84, 94, 98, 53})
    EXPECT_EQ(a.Range(0, 100), expected);
  Random b(7);
  for (int expected : {-2, -2, -4, 2, 1, -5, 1, 0, 4, -3}) EXPECT_EQ(b.Range(-5, 5), expected);
  // Value() keeps the top 24 bits of each draw: seed 1 draws 1380566492, 26580016, 3885459305.
  Random c(1);
  for (int expected : {5392837, 103828, 15177575}) {
    // The integers fit in a float's 24 bits and the factor is a power of two, so the products are
    // exact and can be compared with ==.
    EXPECT_EQ(c.Value(), static_cast<float>(expected) * 0x1p-24f);
  }
}

struct Bounds {
  int min;
  int max;
};

class RangeBounds : public ::testing::TestWithParam<Bounds> {};

TEST_P(RangeBounds, StaysInsideTheHalfOpenRange) {
  const auto [min, max] = GetParam();
  // Xor gives a repeatable seed per row and cannot overflow, as min + max would for the row just
  // below INT_MAX.
  Random random(min ^ max);
  // Widened first: from INT_MIN to INT_MAX the span is 4294967295, too large for int.
  const std::int64_t span = static_cast<std::int64_t>(max) - min;
  // Coverage is tracked only up to 64 values, where each is expected at least 312 times in 20000
  // draws; for wider spans the vector stays empty and only the bounds are checked.
  std::vector<bool> seen(span <= 64 ? static_cast<std::size_t>(span) : 0, false);
  for (int i = 0; i < 20000; ++i) {
    const int value = random.Range(min, max);
    ASSERT_GE(value, min);
    ASSERT_LT(value, max);
    if (!seen.empty()) seen[static_cast<std::size_t>(value - min)] = true;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "never drew " << min + i;
}

INSTANTIATE_TEST_SUITE_P(Spans, RangeBounds,
                         ::testing::Values(Bounds{0, 1}, Bounds{0, 2}, Bounds{-3, 3},
                                           Bounds{10, 74}, Bounds{INT_MAX - 5, INT_MAX},
                                           Bounds{INT_MIN, INT_MIN + 7}, Bounds{INT_MIN, INT_MAX},
                                           Bounds{-1000000000, 2000000000}));

TEST(Random, EmptyOrReversedRangeGivesMinAndDrawsNothing) {
  Random random(3);
  Random untouched = random;
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, -3), 5);
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(random.Range(2.5f, -1.0f), 2.5f);
  // Had a call above taken a draw, random would now be ahead of its copy.
  EXPECT_EQ(random.NextUInt32(), untouched.NextUInt32());
}

TEST(Random, SmallRangeIsUniform) {
  // Chi-square over 10 values, 100000 draws: 27.88 is the 0.1% tail for 9 degrees of freedom.
  Random random(12345);
  constexpr int kDraws = 100000;
  std::array<int, 10> counts{};
  for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(random.Range(0, 10))];
  double chiSquare = 0;
  for (int count : counts)
    chiSquare += (count - kDraws / 10.0) * (count - kDraws / 10.0) / (kDraws / 10.0);
  EXPECT_LT(chiSquare, 27.88);
}

TEST(Random, SpanNearTwoToThe32IsUnbiased) {
  // A span of 3 * 2^30: plain multiply-shift would give offsets divisible by 3 half the draws,
  // and a modulo would give the lowest third half the draws. Both must stay at a third.
  Random random(99);
  constexpr int kDraws = 30000;
  std::array<int, 3> byResidue{};
  std::array<int, 3> byThird{};
  for (int i = 0; i < kDraws; ++i) {
    const int value = random.Range(INT_MIN, 1 << 30);  // -2^31 + 3 * 2^30 = 2^30
    const std::int64_t offset = static_cast<std::int64_t>(value) - INT_MIN;
    // Multiply-shift alone maps draws 0, 1, 2, 3 to offsets 0, 0, 1, 2, so multiples of 3 would
    // come up twice as often.
    ++byResidue[static_cast<std::size_t>(offset % 3)];
    ++byThird[static_cast<std::size_t>(offset >> 30)];
  }
  // The standard deviation of a share is about 0.0027, so 0.02 leaves wide room for chance yet
  // catches a share of one half.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(byResidue[i] / static_cast<double>(kDraws), 1.0 / 3, 0.02) << "residue " << i;
    EXPECT_NEAR(byThird[i] / static_cast<double>(kDraws), 1.0 / 3, 0.02) << "third " << i;
  }
}

TEST(Random, ValueIsA24BitFractionBelowOne) {
  Random random(5);
  std::array<int, 16> counts{};
  for (int i = 0; i < 100000; ++i) {
    const float value = random.Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    const float scaled = value * 0x1p24f;
    // Scaling by 2^24 is exact, so a whole result proves the value is a multiple of 2^-24.
    ASSERT_EQ(scaled, std::floor(scaled));
    ++counts[static_cast<std::size_t>(value * 16)];
  }
  double chiSquare = 0;
  for (int count : counts) chiSquare += (count - 6250.0) * (count - 6250.0) / 6250.0;
  EXPECT_LT(chiSquare, 37.7);  // 0.1% tail for 15 degrees of freedom
}

struct FloatBounds {
  float min;
  float max;
};

class FloatRangeBounds : public ::testing::TestWithParam<FloatBounds> {};

TEST_P(FloatRangeBounds, StaysInsideTheHalfOpenRange) {
  const auto [min, max] = GetParam();
  Random random(77);
  for (int i = 0; i < 20000; ++i) {
    const float value = random.Range(min, max);
    ASSERT_GE(value, min);
    ASSERT_LT(value, max);
  }
}

// The widest row spans 6.8e38, more than FLT_MAX, so a width computed in float would be infinite.
INSTANTIATE_TEST_SUITE_P(
    Spans, FloatRangeBounds,
    ::testing::Values(FloatBounds{-1, 1}, FloatBounds{0, 1e-30f}, FloatBounds{100, 100.0001f},
                      // Only 1 lies in [1, next float after 1): rounding must never reach max.
                      FloatBounds{1, std::nextafter(1.0f, 2.0f)}, FloatBounds{-3.4e38f, 3.4e38f}));

TEST(Random, CopiesContinueTheSameSequence) {
  Random random(8);
  random.NextUInt32();
  // Copied after one draw, so the copy must carry the current position and not just the seed.
  Random copy = random;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(random.Range(0, 1000), copy.Range(0, 1000));
}

}  // namespace
}  // namespace voltrix::test
