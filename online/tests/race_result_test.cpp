// The end of a race: who won, the best race total kept per road, the award and the tally.
#include "online/race_result.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/prefs/scratch_store.h"

namespace voltrix {
namespace {

// One row of inputs to SettleRace and what must come of them. The win compares total with
// theirTime and the best compares total with storedBest, so the two are independent: 75.5 against
// 75.5 is lost, yet beats a stored 90.
struct RaceCase {
  const char* name;
  /// The road's stored best total, when one is stored.
  std::optional<float> storedBest;
  float total;
  float theirTime;
  bool won;
  bool personalBest;
  // The smaller of storedBest and total, or total alone when the stored value is absent, NaN or
  // negative.
  float bestAfter;
};

TEST(RaceResultTest, WinsOnlyOnAStrictlySmallerTotalAndKeepsTheBestTotal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RaceCase cases[] = {
      {"the first race on a road is always a best", std::nullopt, 80.0f, 75.5f, false, true, 80.0f},
      {"a tie is lost", 90.0f, 75.5f, 75.5f, false, true, 75.5f},
      {"a faster total wins", 70.0f, 60.25f, 75.5f, true, true, 60.25f},
      {"a worse total than the stored best is no best", 50.0f, 60.0f, 75.5f, true, false, 50.0f},
      {"an equal total is no new best", 60.0f, 60.0f, 75.5f, true, false, 60.0f},
      {"a NaN best reads as none", nan, 99.0f, 1000.0f, true, true, 99.0f},
      {"a negative best reads as none", -1.0f, 99.0f, 1000.0f, true, true, 99.0f},
  };
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each row, because the tallies below expect exactly 1 or 0 and would
    // otherwise add up from row to row.
    ScratchStore scratch("race");
    PreferenceStore& store = scratch.Store();
    if (c.storedBest) {
      ASSERT_TRUE(store.SetFloat("Sams JumpMultiplayTime", *c.storedBest));
    }
    // Starting from 7 rather than nothing shows that a win adds to the awards already held and a
    // loss leaves them alone.
    ASSERT_TRUE(store.SetInt("Awards", 7));
    const RaceResult result = SettleRace(store, "Sams Jump", c.total, c.theirTime);
    EXPECT_EQ(result.won, c.won);
    EXPECT_EQ(result.personalBest, c.personalBest);
    EXPECT_EQ(result.saveError, "");
    EXPECT_EQ(store.GetFloat("Sams JumpMultiplayTime"), c.bestAfter);
    EXPECT_EQ(result.awardsGained, c.won ? 1 : 0);
    EXPECT_EQ(store.GetInt("Awards"), c.won ? 8 : 7);
    EXPECT_EQ(store.GetInt("MultiplayerWins"), c.won ? 1 : 0);
    EXPECT_EQ(store.GetInt("MultiplayerLosses"), c.won ? 0 : 1);
    // A race records no road best time, command count or road award.
    EXPECT_FALSE(store.HasKey("Sams JumpTime"));
    EXPECT_FALSE(store.HasKey("Sams JumpComplete"));
  }
}

TEST(RaceResultTest, TheFreeWinOpponentLosesToAnyRaceFinishedWithinItsTotal) {
  ScratchStore scratch("race");
  const RaceResult result = SettleRace(scratch.Store(), "First Drive", 999.98f, 1000.0f);
  EXPECT_TRUE(result.won);
  EXPECT_EQ(result.awardsGained, 1);
  // Meeting the opponent's total exactly is a tie, so 999.98 wins above but 1000 does not.
  EXPECT_FALSE(SettleRace(scratch.Store(), "First Drive", 1000.0f, 1000.0f).won);
}

TEST(RaceResultTest, CountersStopAtTheTopOfTheirRange) {
  ScratchStore scratch("race");
  PreferenceStore& store = scratch.Store();
  constexpr int kMax = std::numeric_limits<int>::max();
  // Both counters start at the top and 10 against 20 is a win, so each is due one more; a plain
  // increment would overflow a signed int, which is undefined.
  ASSERT_TRUE(store.SetInt("Awards", kMax));
  ASSERT_TRUE(store.SetInt("MultiplayerWins", kMax));
  (void)SettleRace(store, "First Drive", 10.0f, 20.0f);
  EXPECT_EQ(store.GetInt("Awards"), kMax);
  EXPECT_EQ(store.GetInt("MultiplayerWins"), kMax);
}

}  // namespace
}  // namespace voltrix
