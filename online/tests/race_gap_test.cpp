// The live gap between the player and the opponent: who stands where the other was, and when.
#include "online/race_gap.h"

#include <gtest/gtest.h>

namespace voltrix {
namespace {

// A car driving straight down z at `speed` from `start` (race time), sampled every 0.1 s.
void Drive(RaceGap& gap, bool player, float start, float until, float speed, float x = 0.0f) {
  for (float t = start; t <= until + 1e-4f; t += 0.1f) {
    const glm::vec3 at{x, 0.0f, (t - start) * speed};
    player ? gap.AddPlayer(t, at) : gap.AddOpponent(t, at);
  }
}

TEST(RaceGapTest, TheCarBehindStandsWhereTheOtherWasSecondsAgo) {
  struct Case {
    const char* name;
    float playerStart, opponentStart, now;
    float expected;
  };
  // Both at 10 units a second: the one who set off earlier leads by the difference.
  const Case cases[] = {
      {"the opponent set off 4 s earlier", 10.0f, 6.0f, 20.0f, -4.0f},
      {"the player set off 2.5 s earlier", 3.5f, 6.0f, 20.0f, 2.5f},
      {"side by side", 5.0f, 5.0f, 12.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaceGap gap;
    Drive(gap, true, c.playerStart, c.now, 10.0f);
    Drive(gap, false, c.opponentStart, c.now, 10.0f, 1.0f);
    const glm::vec3 player{0.0f, 0.0f, (c.now - c.playerStart) * 10.0f};
    const glm::vec3 opponent{1.0f, 0.0f, (c.now - c.opponentStart) * 10.0f};
    const std::optional<float> ahead = gap.SecondsAhead(c.now, player, opponent);
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(*ahead, c.expected, 0.06f);
  }
}

TEST(RaceGapTest, ASlowerCarFallsFurtherBehindAsTheRaceGoesOn) {
  RaceGap gap;
  // Same start; the opponent drives twice as fast, so at time t the player is where the
  // opponent was at t/2: t/2 seconds behind.
  for (float t = 0.0f; t <= 8.0f + 1e-4f; t += 0.1f) {
    gap.AddPlayer(t, {0, 0, 5.0f * t});
    gap.AddOpponent(t, {0, 0, 10.0f * t});
    if (t > 1.0f) {
      const std::optional<float> ahead = gap.SecondsAhead(t, {0, 0, 5.0f * t}, {0, 0, 10.0f * t});
      ASSERT_TRUE(ahead) << t;
      EXPECT_NEAR(*ahead, -t / 2.0f, 0.06f) << t;
    }
  }
}

TEST(RaceGapTest, CarsOnDifferentWaysOrWithoutAPathHaveNoGap) {
  RaceGap gap;
  EXPECT_FALSE(gap.SecondsAhead(1.0f, {0, 0, 0}, {0, 0, 0}));
  Drive(gap, true, 0.0f, 5.0f, 10.0f);
  // The opponent went off the side, far from any point the player passed, and the player is
  // nowhere the opponent has been.
  for (float t = 0.0f; t <= 5.0f; t += 0.1f) gap.AddOpponent(t, {40.0f + 10.0f * t, 0.0f, 0.0f});
  EXPECT_FALSE(gap.SecondsAhead(5.0f, {0, 0, 50}, {90, 0, 0}));
}

TEST(RaceGapTest, AStandingCarKeepsTheTimeItArrivedAndANewRunStartsItsPathAgain) {
  RaceGap gap;
  // The opponent drives 2 s and stops at z = 20 from race time 2 on.
  Drive(gap, false, 0.0f, 2.0f, 10.0f);
  for (float t = 2.1f; t < 9.0f; t += 0.1f) gap.AddOpponent(t, {0, 0, 20});
  // The player reaches z = 20 at race time 9: 7 s after the opponent did.
  Drive(gap, true, 7.0f, 9.0f, 10.0f);
  const std::optional<float> ahead = gap.SecondsAhead(9.0f, {0, 0, 20}, {0, 0, 20});
  ASSERT_TRUE(ahead);
  EXPECT_NEAR(*ahead, -7.0f, 0.06f);
  EXPECT_LT(gap.OpponentPath().size(), 30u) << "a car standing still adds no points";
  gap.ClearPlayer();
  EXPECT_TRUE(gap.PlayerPath().empty());
}

}  // namespace
}  // namespace voltrix
