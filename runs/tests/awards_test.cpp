// The award step of a successful run: best time and command count, the three road awards, the
// pack and total counts, the saved solution and the vehicle unlocks.
#include "runs/tests/tracker_fixture.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "effects/menu_slide.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {
namespace {

class Awards : public TrackerWorld {
 protected:
  Awards() {
    builder->goalTypes[0].stopTime = 0.0f;
    Goal({0, 0, 0});
  }
  /// A run of `commands` commands whose timer reads `time` when it completes.
  void Complete(float time, int commands) {
    Play(commands);
    code->spawned = false;  // the timer stays where the test puts it
    code->timer = time;
    ASSERT_TRUE(RunUntilAwarded());
  }
  int Int(const std::string& key) { return store.Store().GetInt(key); }
};

TEST_F(Awards, FirstRunWithinBothGoalsEarnsAllThree) {
  Complete(7.5f, 3);
  EXPECT_TRUE(tracker->completeAward);
  EXPECT_TRUE(tracker->timeAward);
  EXPECT_TRUE(tracker->commandAward);
  EXPECT_EQ(Int("P1R1Complete"), 1);
  EXPECT_EQ(Int("P1R1timeAward"), 1);
  EXPECT_EQ(Int("P1R1commandAward"), 1);
  EXPECT_EQ(Int("P1R1Commands"), 3);
  EXPECT_FLOAT_EQ(store.Store().GetFloat("P1R1Time"), 7.5f);
  EXPECT_EQ(Int("Pack1Awards"), 3);
  EXPECT_EQ(Int("Awards"), 3);
  EXPECT_FALSE(store.Store().GetString("P1R1Solutions").empty());
}

TEST_F(Awards, RevealsTakeHalfASecondEachAndOneAfter) {
  Play(3);
  code->spawned = false;
  code->timer = 7.5f;
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->levelComplete; }, 10));
  driver.RunFrames(95);  // 1.9 s: the last pause has not ended
  EXPECT_FALSE(tracker->awardStepDone);
  driver.RunFrames(10);
  EXPECT_TRUE(tracker->awardStepDone);
}

TEST_F(Awards, LaterFasterRunStoresTheBestTimeAndEarnsNothing) {
  Complete(7.5f, 3);
  Complete(6.25f, 4);
  EXPECT_TRUE(tracker->newBestTime);
  EXPECT_FALSE(tracker->newBestCommands);
  EXPECT_FALSE(tracker->completeAward || tracker->timeAward || tracker->commandAward);
  EXPECT_FLOAT_EQ(store.Store().GetFloat("P1R1Time"), 6.25f);
  EXPECT_EQ(Int("P1R1Commands"), 3);
  EXPECT_EQ(Int("Awards"), 3);
}

TEST_F(Awards, RunExactlyAtTheGoalsEarnsBothGoalAwards) {
  Complete(10.0f, 5);
  EXPECT_TRUE(tracker->timeAward);
  EXPECT_TRUE(tracker->commandAward);
}

TEST_F(Awards, SlowLongRunEarnsOnlyCompletionAndTheGoalsStayOpen) {
  Complete(12.0f, 6);
  EXPECT_TRUE(tracker->completeAward);
  EXPECT_FALSE(tracker->timeAward);
  EXPECT_FALSE(tracker->commandAward);
  EXPECT_EQ(Int("Awards"), 1);
  Complete(9.0f, 6);
  EXPECT_FALSE(tracker->completeAward);
  EXPECT_TRUE(tracker->timeAward);
  EXPECT_EQ(Int("Awards"), 2);
  EXPECT_EQ(Int("Pack1Awards"), 2);
}

// What a store may hold that no run can have given: records that read as none and are replaced
// by the next finish, and counters at the int range's top that stay there instead of wrapping.
TEST_F(Awards, StoredValuesNoRunCanGiveAreReplacedAndCountersNeverWrap) {
  constexpr int kTop = std::numeric_limits<int>::max();
  struct Case {
    const char* what;
    std::function<bool(PreferenceStore&)> stored;
    float time;    // P1R1Time afterwards
    int commands;  // P1R1Commands afterwards
    int awards, packAwards;
  };
  const Case cases[] = {
      {"best time NaN", [](PreferenceStore& s) { return s.SetFloat("P1R1Time", std::nanf("")); }, 7.5f, 3, 3, 3},
      {"best time infinite", [](PreferenceStore& s) { return s.SetFloat("P1R1Time", INFINITY); }, 7.5f, 3, 3, 3},
      {"best time below 0", [](PreferenceStore& s) { return s.SetFloat("P1R1Time", -1.0f); }, 7.5f, 3, 3, 3},
      {"best time a text", [](PreferenceStore& s) { return s.SetString("P1R1Time", "fast"); }, 7.5f, 3, 3, 3},
      {"least commands below 0", [](PreferenceStore& s) { return s.SetInt("P1R1Commands", -4); }, 7.5f, 3, 3, 3},
      {"total at the top", [](PreferenceStore& s) { return s.SetInt("Awards", kTop); }, 7.5f, 3, kTop, 3},
      {"total one below the top", [](PreferenceStore& s) { return s.SetInt("Awards", kTop - 1); }, 7.5f, 3, kTop, 3},
      {"pack total at the top", [](PreferenceStore& s) { return s.SetInt("Pack1Awards", kTop); }, 7.5f, 3, 3, kTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store.Store().DeleteAll());
    ASSERT_TRUE(c.stored(store.Store()));
    Complete(7.5f, 3);
    EXPECT_TRUE(tracker->newBestTime);
    EXPECT_TRUE(tracker->newBestCommands);
    EXPECT_FLOAT_EQ(store.Store().GetFloat("P1R1Time"), c.time);
    EXPECT_EQ(Int("P1R1Commands"), c.commands);
    EXPECT_EQ(Int("Awards"), c.awards);
    EXPECT_EQ(Int("Pack1Awards"), c.packAwards);
    EXPECT_TRUE(tracker->saveError.empty()) << tracker->saveError;
  }
}

// A store that cannot be written: the run's awards stand on screen, and the tracker says why
// they were not kept.
TEST_F(Awards, VerdictThatCannotBeSavedIsReportedAndTheAwardsStillShow) {
  const std::filesystem::path blocker =
      std::filesystem::temp_directory_path() / ("voltrix-blocker-" + std::to_string(::getpid()));
  std::ofstream(blocker) << "a file where the store's folder should be";
  {
    PreferenceStore broken(blocker / "prefs.db");
    ScopedPrefs lent(broken);
    Complete(7.5f, 3);
    EXPECT_TRUE(tracker->completeAward && tracker->timeAward && tracker->commandAward);
    EXPECT_NE(tracker->saveError.find((blocker / "prefs.db").string()), std::string::npos) << tracker->saveError;
  }
  std::filesystem::remove(blocker);
  EXPECT_EQ(Int("Awards"), 0) << "nothing reached the working store";
}

TEST_F(Awards, TwoThresholdsCrossedAtOnceAreBothAnnouncedInOrder) {
  tracker->vehicleAwardUnlocks = {2, 3, 9};
  tracker->vehiclesToUnlock = {4, 6, 7};
  Complete(7.5f, 3);
  EXPECT_EQ(tracker->unlockedVehicles, (std::vector<int>{4, 6}));
  EXPECT_EQ(Int("LastUnlock"), 3);
  EXPECT_EQ(Int("LastUnlockedVehicle"), 6);
}

TEST_F(Awards, FullPackAnnouncesItsRewardOnceUntilAnotherPackIsAnnounced) {
  for (const Handle<LevelPack>& pack : builder->levelPacks) {
    pack->vehicleReward = pack->gameObject().name == "Pack1" ? 5 : 3;
    tracker->packUnlocks.push_back(pack);
  }
  Complete(7.5f, 3);
  EXPECT_TRUE(tracker->unlockedVehicles.empty());  // 3 of 6
  builder->selectedRoad = 1;
  Complete(7.5f, 3);
  EXPECT_EQ(tracker->unlockedVehicles, std::vector<int>{5});
  EXPECT_EQ(Int("5VehicleUnlocked"), 1);
  EXPECT_EQ(store.Store().GetString("LastPackUnlock"), "Pack1");
  Complete(7.0f, 3);
  EXPECT_TRUE(tracker->unlockedVehicles.empty());  // already announced
  builder->selectedPack = 1;
  for (int road = 0; road < 2; ++road) {
    builder->selectedRoad = road;
    Complete(7.5f, 3);
  }
  EXPECT_EQ(tracker->unlockedVehicles, std::vector<int>{3});
  builder->selectedPack = 0;
  Complete(7.0f, 3);
  EXPECT_EQ(tracker->unlockedVehicles, std::vector<int>{5});  // Pack1 again, after Pack2
  EXPECT_EQ(Int("LastUnlockedVehicle"), 5);
}

}  // namespace
}  // namespace voltrix::test
