// The opponent's replay: the writing-time wait, the spawn, the 0.2 s before the first command,
// the commands counted as the player's are, and the freeze at the recorded run time.
#include "online/multi_car_code.h"

#include <gtest/gtest.h>

#include "online/online_wire.h"
#include "platform/core/headless.h"
#include "platform/util/log.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

// Counts its per-step calls, and notes which other script it ran after.
struct StepCounter : Component {
  VOLTRIX_COMPONENT(StepCounter)
  StepCounter() { DefineOperation("PhysicsUpdate", &StepCounter::PhysicsUpdate); }
  void PhysicsUpdate() {
    ++calls;
    if (log) log->push_back(label);
  }
  int calls = 0;
  std::string label;
  std::vector<std::string>* log = nullptr;
};

class OpponentReplay : public CarWorld {
 protected:
  OpponentReplay() {
    Log::SetStderr(false);
    Floor();
    car = Car();
    car->thisRigid->isKinematic = true;
    car->gameObject().SetActive(false);
    GameObject* runnerObject = GameObject::Create("MultiCarCode");
    replay = runnerObject->AddComponent<MultiCarCode>();
    replay->vehicle = &car->gameObject();
    replay->controller = car;
    replay->thisScene = PhysicsWorldRef(scene);
    driver.RunFrames(1);  // Start reads the fixed step
  }

  // Frames until the replay has spawned its car, at most `seconds` of game time.
  bool RunUntilSpawned(float seconds) {
    return driver.RunUntil([&] { return replay->spawned; }, static_cast<long>(seconds * 50) + 2);
  }

  VehicleController2* car = nullptr;
  MultiCarCode* replay = nullptr;
  HeadlessDriver driver{engine, 50.0f};
};

TEST_F(OpponentReplay, TheRunnerIsFoundByItsTag) {
  EXPECT_EQ(replay->gameObject().tag, "MultiplayerCar");
  EXPECT_FLOAT_EQ(replay->fixedTimestep, kStep);
}

TEST_F(OpponentReplay, SpawnsAfterTheOpponentsWritingTime) {
  // The recorded run Racer7;2;75.5;31.25;... spawns 44.25 s into the race.
  const OpponentReply reply = ReadOpponentReply("Racer7;2;75.5;31.25;0,1,3,0:1,0.5,2,0:");
  ASSERT_EQ(reply.kind, OpponentReplyKind::Opponent);
  replay->waitTime = reply.run.totalTime - reply.run.runTime;
  replay->runTime = reply.run.runTime;
  replay->LoadProgram(reply.run.program);
  const float start = Time::GameTime();
  replay->StartProgram();
  driver.RunSeconds(44.2f);
  EXPECT_FALSE(replay->spawned);
  EXPECT_FALSE(car->gameObject().ActiveSelf());
  ASSERT_TRUE(RunUntilSpawned(1.0f));
  EXPECT_NEAR(Time::GameTime() - start, 44.25f, 0.03f);
  EXPECT_TRUE(car->gameObject().ActiveSelf());
  EXPECT_TRUE(car->spawned);
}

TEST_F(OpponentReplay, TheFirstCommandWaitsTenStepsCountingTheSpawnStep) {
  replay->runTime = 5.0f;
  replay->LoadProgram("0,1,3,0:");
  replay->StartProgram();
  ASSERT_TRUE(RunUntilSpawned(1.0f));
  // At 50 frames a second every frame takes exactly one step: the spawn step was the first.
  ASSERT_NEAR(replay->timer, kStep, 1e-6f);
  for (int step = 2; step <= 9; ++step) {
    driver.RunFrames(1);
    ASSERT_EQ(replay->currentCommand, 0) << "step " << step;
    ASSERT_EQ(car->throttle, 0.0f) << "step " << step;
    ASSERT_TRUE(car->thisRigid->isKinematic) << "held still until its first command";
  }
  driver.RunFrames(1);  // the 10th step, 0.2 s after the spawn began
  EXPECT_EQ(replay->currentCommand, 1);
  EXPECT_EQ(car->throttle, 1.0f);
  EXPECT_FALSE(car->thisRigid->isKinematic);
  EXPECT_EQ(replay->wantedSteps, 150);
}

TEST_F(OpponentReplay, FreezesOnceItsRecordedRunTimeIsUsedUp) {
  replay->runTime = 1.25f;
  replay->LoadProgram("0,1,3,0:");
  replay->StartProgram();
  ASSERT_TRUE(driver.RunUntil([&] { return replay->spawned && !replay->playProgram; }, 200));
  // 63 steps reach 1.26 s; the step that sees it is the last, and still completes.
  EXPECT_NEAR(replay->timer, 1.28f, 1e-4f);
  const glm::vec3 frozen = car->thisRigid->Position();
  EXPECT_GT(glm::length(frozen), 0.1f) << "it drove before it froze";
  const float timer = replay->timer;
  driver.RunFrames(100);
  EXPECT_EQ(car->thisRigid->Position(), frozen);
  EXPECT_EQ(replay->timer, timer);
}

TEST_F(OpponentReplay, LoadProgramAppendsAndKeepsWhatReadsBeforeABadPiece) {
  replay->LoadProgram("0,1,3,0:");
  replay->LoadProgram("2,0.5,1,2:1,x,1,1:0,1,1,0:");
  ASSERT_EQ(replay->carCode.size(), 2u);
  EXPECT_EQ(replay->carCode[1].type, 2);
  EXPECT_FLOAT_EQ(replay->carCode[1].amount, 0.5f);
}

TEST_F(OpponentReplay, TheCarsScriptsRunBeforeTheRoadsAfterEveryStep) {
  std::vector<std::string> order;
  StepCounter* wheel = GameObject::Create("Wheel")->AddComponent<StepCounter>();
  StepCounter* lift = GameObject::Create("Lift")->AddComponent<StepCounter>();
  wheel->label = "wheel";
  lift->label = "lift";
  wheel->log = lift->log = &order;
  replay->runTime = 0.1f;
  replay->AddPhysics(lift);
  // Vehicle scripts registered before the start are dropped: each start begins a fresh list.
  replay->AddVehicleScript(lift);
  replay->StartProgram();
  replay->AddVehicleScript(wheel);
  ASSERT_TRUE(driver.RunUntil([&] { return replay->spawned && !replay->playProgram; }, 100));
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "wheel");
  EXPECT_EQ(order.back(), "lift");
  EXPECT_EQ(lift->calls, static_cast<int>(std::lround(replay->timer / kStep)));
}

}  // namespace
}  // namespace voltrix::test
