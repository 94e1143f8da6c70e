// The award step of a successful run: best time and command count, the three road awards, the
// pack and total counts, the saved solution and the vehicle unlocks.
#include "runs/tests/tracker_fixture.h"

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
