// The run tracker's watch: the hold, the count-down, the zone colours and the failures.
#include "runs/tests/tracker_fixture.h"

#include "platform/physics/rigid_body.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {
namespace {

class RunTracker : public TrackerWorld {};

// The five steps outside show that a hold of zero seconds still needs the wheel in the zone. Once
// it is moved in, the very next step both counts it and completes the level.
TEST_F(RunTracker, ZeroStopTimeCompletesOnTheFirstStepInside) {
  builder->goalTypes[0].stopTime = 0.0f;
  GameObject* wheel = Goal({0, 0, 20});
  Play();
  driver.RunFrames(5);
  EXPECT_FALSE(tracker->levelComplete);
  EXPECT_EQ(tracker->wheelsInBox->text, "0/1");
  wheel->transform().SetPosition({0, 0, 0});
  driver.RunFrames(1);
  EXPECT_TRUE(tracker->levelComplete);
  EXPECT_EQ(tracker->wheelsInBox->text, "1/1");
}

TEST_F(RunTracker, LeavingTheZoneForOneStepRestartsTheHold) {
  GameObject* wheel = Goal({0, 0, 0});
  Play();
  driver.RunFrames(30);  // 0.6 s of the 1 s hold
  EXPECT_EQ(tracker->countDown->text, "1");
  wheel->transform().SetPosition({0, 0, 20});
  driver.RunFrames(1);
  EXPECT_EQ(tracker->countDown->text, "");
  wheel->transform().SetPosition({0, 0, 0});
  driver.RunFrames(45);  // a whole hold again is needed: 0.6 + 0.9 would have passed
  EXPECT_FALSE(tracker->levelComplete);
  // 45 + 8 steps since the return make 53, or 1.06 s, just past the 1 s hold.
  driver.RunFrames(8);
  EXPECT_TRUE(tracker->levelComplete);
}

// After 3 steps about 2.44 s of the 2.5 s remain, and after 43 about 1.64 s. Rounding up gives 3
// and 2; rounding to the nearest would show 2 at the first check.
TEST_F(RunTracker, CountDownShowsTheHoldRoundedUp) {
  builder->goalTypes[0].stopTime = 2.5f;
  Goal({0, 0, 0});
  Play();
  driver.RunFrames(3);
  EXPECT_EQ(tracker->countDown->text, "3");
  driver.RunFrames(40);
  EXPECT_EQ(tracker->countDown->text, "2");
}

struct FillCase {
  int inside;
  int total;
  int index;
};

// The odd eighths are the ties: times four they are 0.5, 1.5, 2.5 and 3.5, which go to 0, 2, 2 and
// 4. Rounding halves up would give 1 for 1/8 and 3 for 5/8.
TEST(FinishZoneFill, IndexIsTheFillTimesFourRoundedHalfToEven) {
  for (const FillCase c : {FillCase{1, 8, 0}, FillCase{3, 8, 2}, FillCase{5, 8, 2}, FillCase{7, 8, 4},
                           FillCase{8, 8, 4}, FillCase{0, 8, 0}, FillCase{1, 3, 1}, FillCase{2, 3, 3},
                           FillCase{2, 4, 2}, FillCase{3, 4, 3}})
    EXPECT_EQ(GameTracker::FillColorIndex(c.inside, c.total), c.index) << c.inside << "/" << c.total;
}

TEST_F(RunTracker, ZoneTakesTheColourOfItsFillAndTheIdleColourAfterTheRun) {
  std::vector<GameObject*> wheels;
  for (int i = 0; i < 8; ++i) wheels.push_back(Goal({0, 0, i < 5 ? 0.0f : 20.0f}));
  Play();
  driver.RunFrames(2);
  EXPECT_EQ(zoneMaterial->GetColor("_Color"), tracker->finishZoneColors[2]);  // 5 of 8
  wheels[5]->transform().SetPosition({0, 0, 0});
  wheels[6]->transform().SetPosition({0, 0, 0});
  driver.RunFrames(1);
  EXPECT_EQ(zoneMaterial->GetColor("_Color"), tracker->finishZoneColors[4]);  // 7 of 8
  // 7 of 8 already has the colour index of a full zone, so only the text tells the two apart.
  EXPECT_EQ(tracker->wheelsInBox->text, "7/8");
  code->playProgram = false;
  driver.RunFrames(2);
  EXPECT_EQ(zoneMaterial->GetColor("_Color"), tracker->finishZoneColors.back());
}

TEST_F(RunTracker, DestroyedGoalObjectFailsTheRunAfterTheBanner) {
  GameObject* wheel = Goal({0, 0, 20});
  Play();
  driver.RunFrames(3);
  Destroy(wheel);
  driver.RunFrames(2);
  EXPECT_TRUE(tracker->failed);
  EXPECT_EQ(tracker->failureReason, "Target Destroyed");
  EXPECT_TRUE(tracker->failedMessage->ActiveSelf());
  // The end of the run is a delayed call: the failure and its banner show at once, while "Failed"
  // is still waiting.
  EXPECT_TRUE(tracker->IsInvoking("Failed"));
}

TEST_F(RunTracker, SuccessBeforeTheBannerEndsCancelsTheFailure) {
  // 0.5 s is 25 steps, shorter than the banner's second, so the hold can finish before the delayed
  // failure fires.
  builder->goalTypes[0].stopTime = 0.5f;
  Goal({0, 0, 0});
  GameObject* exploded = Goal({1, 0, 1});
  Goal({2, 0, 0});
  Play();
  driver.RunFrames(1);
  exploded->tag = "Remains";  // it went up, but it lies inside the zone
  driver.RunFrames(1);
  ASSERT_TRUE(tracker->failed);
  EXPECT_EQ(tracker->failureReason, "Target Destroyed");
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->levelComplete; }, 100));
  driver.RunFrames(2);
  EXPECT_FALSE(tracker->IsInvoking("Failed"));
  EXPECT_FALSE(tracker->failedMessage->ActiveSelf());
  driver.RunFrames(100);  // the banner's time passes: the run stays a success
  EXPECT_TRUE(code->playProgram);
  EXPECT_FALSE(code->Enabled());  // the scene is frozen at the result screen
}

// With this goal, a target that is switched off and one that is destroyed both count as done,
// wherever they lie; neither fails the run as a lost goal object does in the tests above.
TEST_F(RunTracker, DestroyGoalCountsKnockedDownTargets) {
  builder->selectedRoad = 0;
  SelectedRoad().levelGoal = static_cast<int>(Road::Goal::Destroy);
  GameObject* a = Goal({50, 0, 0}, "Target");
  GameObject* b = Goal({60, 0, 0}, "Target");
  Play();
  driver.RunFrames(2);
  EXPECT_EQ(tracker->wheelsInBox->text, "0/2");
  a->SetActive(false);
  Destroy(b);
  driver.RunFrames(2);
  EXPECT_EQ(tracker->wheelsInBox->text, "2/2");
  EXPECT_FALSE(tracker->failed);
}

}  // namespace
}  // namespace voltrix::test

namespace voltrix::test {
namespace {

// A car body the test sets moving or still; nothing steps its world, so it keeps that velocity.
class Stillness : public TrackerWorld {
 protected:
  Stillness() {
    GameObject* car = GameObject::Create("PlayerCar");
    body = car->AddComponent<RigidBody>();
    body->mass = 1000.0f;
    VehicleController2* controller = car->AddComponent<VehicleController2>();
    controller->thisRigid = body;
    code->controller = controller;
    tracker->stillFailTime = 4.5f;
    // Far outside the zone, so the run cannot complete and only stillness can end it.
    Goal({0, 0, 50});
  }
  RigidBody* body = nullptr;
};

// The limit is 4.5 s. The still steps add up to 100 + 100 + 30, or 4.6 s. Had driving reset the
// sum it would stand at 2.6 s, and had the 4 s of driving counted, the run would have failed
// before the first check.
TEST_F(Stillness, StandingStillAddsUpOverTheWholeRun) {
  Play();
  body->SetVelocity({0, 0, 0});
  driver.RunFrames(100);  // 2 s still
  body->SetVelocity({0, 0, 5});
  driver.RunFrames(200);  // driving
  body->SetVelocity({0, 0, 0});
  driver.RunFrames(100);  // 2 more: 4 s in all, under the limit
  EXPECT_FALSE(tracker->failed);
  driver.RunFrames(30);  // past 4.5 s in all
  EXPECT_TRUE(tracker->failed);
  EXPECT_EQ(tracker->failureReason, "Failed To Complete Level");
  driver.RunFrames(55);  // the banner's second: the run is over
  EXPECT_FALSE(code->playProgram);
}

TEST_F(Stillness, ACarThatKeepsMovingNeverFailsForStillness) {
  Play();
  body->SetVelocity({0, 0, 0.06f});
  // 400 steps are 8 s, well over the 4.5 s limit, so even a speed of 0.06 has to count as moving.
  driver.RunFrames(400);
  EXPECT_FALSE(tracker->failed);
}

}  // namespace
}  // namespace voltrix::test
