/*
 * Plays programs through a level screen's start button and checks what the runner does in each
 * fixed step: which command drives the car, what the display and lamps show, and how a run starts,
 * stops, freezes and loses its car. Commands are added before the click, and a test then waits
 * until the program plays, because the road is built and a half-second wait passes first. From
 * there one frame is one step of 0.02 s, so frame counts stand for step numbers. A probe component
 * records the controls and display after each step, and the tests compare its list with the
 * expected schedule.
 */
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

// What the car's controls and the display held in each fixed step of a run.
struct StepRecord {
  float throttle, steering, brake;
  std::string title, number;
  bool kinematic;
};

// Created after the runner, so its fixed update sees each step after the runner's.
struct StepProbe : Component {
  VOLTRIX_COMPONENT(StepProbe)
  Handle<CarCode> code;
  std::vector<StepRecord> steps;
  void FixedUpdate() override {
    CarCode* c = code.Get();
    // Steps before the program plays are left out, so the first record is step 1 of the run.
    if (!c || !c->playProgram) return;
    VehicleController2* car = c->controller.Get();
    RigidBody* body = car ? car->thisRigid.Get() : nullptr;
    // -9 marks a missing car. It differs from the 0 and 1 that the tests expect, so a step without
    // a car cannot pass for one with idle controls.
    steps.push_back({car ? car->throttle : -9.0f, car ? car->steering : -9.0f, car ? car->brake : -9.0f,
                     c->currentCommandTitle->text, c->currentCommandNumber->text,
                     body && body->isKinematic});
  }
};

// A script of the run that records the order of its per-step calls.
struct StepScript : Component {
  VOLTRIX_COMPONENT(StepScript)
  StepScript() { DefineOperation("PhysicsUpdate", &StepScript::PhysicsUpdate); }
  StepScript(const StepScript&) = default;
  std::string label;
  // Borrowed from the test and not checked for null: it has to be set before the script is
  // registered with a playing runner.
  std::vector<std::string>* log = nullptr;
  // The step number beside the label lets one log prove both the order within a step and that no
  // step was missed or doubled.
  void PhysicsUpdate() { log->push_back(label + "@" + std::to_string(Time::FixedStepCount())); }
};

class Runner : public LevelScreen {
 protected:
  static constexpr int kForward = 0, kRight = 1, kLeft = 2, kBrake = 3;
  // Call this before the click that starts the run, or the probe's first record may not be step 1.
  void OpenWithProbe() {
    Open();
    probe = Make("Probe")->AddComponent<StepProbe>();
    probe->code = code;
  }
  StepProbe* probe = nullptr;
};

// Each 1 s command lasts 50 steps: forward holds steps 1 to 50, right 51 to 100, and the last five
// steps have no command. Record i belongs to step i + 1.
TEST_F(Runner, EachCommandIsCurrentForItsStepsThenNoCommand) {
  OpenWithProbe();
  Add(kForward, 1.0f);
  Add(kRight, 1.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(105);
  ASSERT_GE(probe->steps.size(), 105u);
  for (std::size_t i = 0; i < 105; ++i) {
    const StepRecord& s = probe->steps[i];
    const int step = static_cast<int>(i) + 1;
    if (step <= 50) {
      EXPECT_EQ(s.throttle, 1.0f) << step;
      EXPECT_EQ(s.steering, 0.0f) << step;
      EXPECT_EQ(s.number, "1.") << step;
    } else if (step <= 100) {
      EXPECT_EQ(s.throttle, 0.0f) << step;
      EXPECT_EQ(s.steering, 1.0f) << step;
      EXPECT_EQ(s.title, "Right") << step;
      EXPECT_EQ(s.number, "2.") << step;
    } else {
      EXPECT_EQ(s.throttle, 0.0f) << step;
      EXPECT_EQ(s.steering, 0.0f) << step;
      EXPECT_EQ(s.brake, 0.0f) << step;
      EXPECT_EQ(s.title, "No Command") << step;
      EXPECT_EQ(s.number, "X") << step;
    }
  }
  EXPECT_EQ(code->currentCommandColor->color, code->noCommandColor);
}

TEST_F(Runner, StepCountsRoundTheTimeAndAShortCommandLastsOneStep) {
  OpenWithProbe();
  Add(kForward, 0.5f);   // 25 steps of 0.02 s
  Add(kBrake, 0.005f);   // rounds to 0 steps: lasts one
  Add(kRight, 0.03f);    // 1.5 steps: rounds to 2 (halves to even)
  Add(kLeft, 0.05f);     // 2.5 steps: rounds to 2
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(40);
  // Steps count from 1 here, and at() throws if the probe recorded too few.
  auto control = [&](std::size_t step) {
    const StepRecord& s = probe->steps.at(step - 1);
    return s.throttle != 0 ? "T" : s.brake != 0 ? "B" : s.steering > 0 ? "R" : s.steering < 0 ? "L" : "-";
  };
  std::string timeline;
  // Expected: T in steps 1 to 25, B in 26, R in 27 and 28, L in 29 and 30, then nothing in 31 and
  // 32.
  for (std::size_t step = 1; step <= 32; ++step) timeline += control(step);
  EXPECT_EQ(timeline, std::string(25, 'T') + "B" + "RR" + "LL" + "--");
}

TEST_F(Runner, TimerCountsTheStepsOfTheRunInSinglePrecision) {
  OpenWithProbe();
  Add(kForward, 5.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  const float before = code->timer;
  driver.RunFrames(37);
  // Added up step by step as the timer is, because 37 * 0.02f may round differently in single
  // precision and the comparison is exact.
  float expected = before;
  for (int i = 0; i < 37; ++i) expected += 0.02f;
  EXPECT_EQ(code->timer, expected);
  EXPECT_EQ(before, 0.0f);  // no step counts before the program plays
}

TEST_F(Runner, EmptyProgramOutsideAChallengeOnlyWarns) {
  Open();
  startButton->Click();
  // 60 frames are 1.2 s, longer than the start-up's half-second wait, so a start that was merely
  // late would show.
  driver.RunFrames(60);
  EXPECT_TRUE(code->warningMessage->ActiveSelf());
  EXPECT_FALSE(code->startingGame);
  EXPECT_FALSE(code->playProgram);
  EXPECT_EQ(creator->sceneCount, 0);
  EXPECT_FALSE(code->runningButtons->ActiveSelf());
}

TEST_F(Runner, ChallengeRunsAnEmptyProgramWithTheCarHeld) {
  code->challengeMode = true;
  OpenWithProbe();
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(100);
  ASSERT_EQ(probe->steps.size(), 100u);
  for (const StepRecord& s : probe->steps) {
    EXPECT_EQ(s.title, "No Command");
    EXPECT_EQ(s.number, "X");
    EXPECT_TRUE(s.kinematic);
  }
  RigidBody* body = code->controller->thisRigid.Get();
  // Exact equality: a kinematic body is not moved by gravity, so after 2 s it is still where the
  // template stands.
  EXPECT_EQ(body->Position(), templateCar->transform().Position());
}

// The extra clicks fall in the same frame, one frame into the start-up, and after the program
// plays. None of them may create a second scene or car.
TEST_F(Runner, PressingPlayTwiceStartsOneRun) {
  Open();
  Add(kForward, 1.0f);
  startButton->Click();
  startButton->Click();
  driver.RunFrames(1);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  startButton->Click();
  driver.RunFrames(5);
  EXPECT_EQ(creator->sceneCount, 1);
  int cars = 0;
  for (GameObject* car : FindGameObjectsWithTag("Vehicle"))
    if (car->GetComponent<VehicleController2>()) ++cars;
  EXPECT_EQ(cars, 1);
}

TEST_F(Runner, StoppingDuringTheHalfSecondWaitLeavesTheRunnerReadyToStartAgain) {
  Open();
  Add(kForward, 1.0f);
  startButton->Click();
  ASSERT_TRUE(driver.RunUntil([&] { return !builder->building; }, 50));
  driver.RunFrames(5);  // well inside the 0.5 s wait
  ASSERT_TRUE(code->startingGame);
  ASSERT_FALSE(code->spawned);
  Scene* firstScene = creator->scene.Get();
  ASSERT_NE(firstScene, nullptr);
  EXPECT_EQ(firstScene->Name(), "MainPhysicsScene0");
  code->StopProgram();
  EXPECT_FALSE(code->startingGame);
  driver.RunFrames(1);
  EXPECT_FALSE(creator->scene);  // unloaded with everything built into it
  // The road went with the unloaded scene, so stopping builds a new one, this time in the runner's
  // own scene.
  ASSERT_TRUE(driver.RunUntil([&] { return !builder->building && builder->trackParent; }, 50));
  EXPECT_EQ(builder->trackParent->GetScene(), runnerObject->GetScene());
  driver.RunFrames(60);  // past the old wait: nothing of the stopped start-up may act
  EXPECT_FALSE(code->spawned);
  EXPECT_FALSE(code->currentVehicle);

  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  // The number in the name has moved from 0 to 1: the restart made a new scene instead of reusing
  // the stopped one.
  EXPECT_EQ(creator->scene->Name(), "MainPhysicsScene1");
  EXPECT_EQ(code->currentVehicle->GetScene(), creator->scene.Get());
  EXPECT_EQ(builder->trackParent->GetScene(), creator->scene.Get());
}

// Right holds steps 1 to 50, left 51 to 80 and the brake 81 to 105. The checks fall at steps 1,
// 14, 27, 53, 84 and 114, so each new command is seen a few steps after it begins, before its
// signal's first blink ends.
TEST_F(Runner, SteeringBlinksTheSignalOfItsSideAndBrakingLightsTheBrakeLamps) {
  Open();
  Add(kRight, 1.0f);
  Add(kLeft, 0.6f);
  Add(kBrake, 0.5f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(1);
  EXPECT_TRUE(code->rTurnSignal->EmissionEnabled());  // starts lit
  EXPECT_FALSE(code->lTurnSignal->EmissionEnabled());
  // Each wait of 0.25 s game time ends in the first frame at or after it: 13 frames of 0.02 s.
  driver.RunFrames(13);
  EXPECT_FALSE(code->rTurnSignal->EmissionEnabled());
  driver.RunFrames(13);
  EXPECT_TRUE(code->rTurnSignal->EmissionEnabled());
  driver.RunFrames(26);  // the left command began at step 51
  EXPECT_FALSE(code->rTurnSignal->EmissionEnabled());
  EXPECT_TRUE(code->lTurnSignal->EmissionEnabled());
  EXPECT_FALSE(code->brakeLights->EmissionEnabled());
  driver.RunFrames(31);  // the brake began at step 81
  EXPECT_TRUE(code->brakeLights->EmissionEnabled());
  EXPECT_FALSE(code->lTurnSignal->EmissionEnabled());
  driver.RunFrames(30);
  EXPECT_FALSE(code->brakeLights->EmissionEnabled());
}

TEST_F(Runner, ScriptsAreCalledAfterEachStepVehicleScriptsFirst) {
  Open();
  Add(kForward, 1.0f);
  std::vector<std::string> log;
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  StepScript* level = Make("LevelScript")->AddComponent<StepScript>();
  level->label = "level";
  level->log = &log;
  StepScript* wheel = Make("Wheel")->AddComponent<StepScript>();
  wheel->label = "wheel";
  wheel->log = &log;
  // The level script is registered first, yet the wheel is expected first in the log: the kind of
  // script sets the order, not the time it was added.
  code->AddPhysics(level);
  code->AddVehicleScript(wheel);
  Component* plain = Make("NoUpdate")->AddComponent<StepProbe>();
  code->AddPhysics(plain);  // answers nothing: skipped
  const long step = Time::FixedStepCount();
  driver.RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"wheel@" + std::to_string(step + 1), "level@" + std::to_string(step + 1),
                                           "wheel@" + std::to_string(step + 2), "level@" + std::to_string(step + 2)}));
  code->StopProgram();
  EXPECT_TRUE(code->physicsScripts.empty());
  EXPECT_TRUE(code->extraVehicleScripts.empty());
}

TEST_F(Runner, StartStoresTheProgramAndSetArrowMarksTheTarget) {
  Open();
  driver.RunFrames(30);  // the arrow is placed half a second after the set-up's stop
  EXPECT_TRUE(code->targetArrow->ActiveSelf());
  EXPECT_EQ(code->targetArrow->transform().Position(), glm::vec3(0, 4, 30));
  Add(kForward, 1.0f);
  Add(kBrake, 1.5f);
  startButton->Click();
  // One entry for each command, closed by a colon. The third field is the time, 1 and 1.5, and the
  // last is the command's index, 0 for forward and 3 for the brake.
  EXPECT_EQ(Stored("Test RoadProgram"), "0,1,1,0:2,1,1.5,3:");
  EXPECT_FALSE(code->targetArrow->ActiveSelf());
  EXPECT_FALSE(code->addProgram->ActiveSelf());
}

// Disabling the component only pauses the run, and the disabled flag stays false. Deactivating the
// whole object sets the flag, and activating it again resets the run and its timer.
TEST_F(Runner, FreezingDisablesOnlyTheComponentAndHidingSetsUpAgain) {
  Open();
  Add(kForward, 3.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(10);
  code->SetEnabled(false);  // the run tracker's freeze at the end of a run
  const float frozen = code->timer;
  driver.RunFrames(10);
  EXPECT_EQ(code->timer, frozen);
  EXPECT_FALSE(code->disabled);
  code->SetEnabled(true);
  EXPECT_TRUE(code->playProgram);  // no set-up: the run goes on
  driver.RunFrames(1);
  EXPECT_GT(code->timer, frozen);

  runnerObject->SetActive(false);
  EXPECT_TRUE(code->disabled);
  runnerObject->SetActive(true);  // the set-up runs again and stops the run
  EXPECT_FALSE(code->disabled);
  EXPECT_FALSE(code->playProgram);
  EXPECT_EQ(code->timer, 0.0f);
}

// Forward lasts 0.1 s, or 5 steps, and the car is destroyed after 2. With a car, right would take
// over at step 6, well within the 20 frames watched; without one the command index stays put while
// world and timer go on.
TEST_F(Runner, ADestroyedCarStopsTheScheduleButNotTheSteps) {
  OpenWithProbe();
  Add(kForward, 0.1f);
  Add(kRight, 1.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(2);
  Destroy(code->currentVehicle.Get());
  driver.RunFrames(1);
  const int next = code->currentCommand;
  const long worldSteps = code->physicsScene->StepCount();
  driver.RunFrames(20);
  EXPECT_EQ(code->currentCommand, next);
  EXPECT_EQ(code->physicsScene->StepCount(), worldSteps + 20);
  // 2 + 1 + 20 steps, about 0.46 s. The tolerance is there because the timer is a running sum and
  // this is a product.
  EXPECT_NEAR(code->timer, 23 * 0.02f, 1e-4f);
}

}  // namespace
}  // namespace voltrix::test
