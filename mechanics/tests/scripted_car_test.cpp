// The scripted car's runner: its start delay, command timing, kinematic hold and stopper.
#include <vector>

#include "mechanics/standalone_car_code.h"
#include "mechanics/standalone_program.h"
#include "platform/util/log.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

// One scripted car on a floor, stepped as the player's runner steps a run: the world, then the
// script's per-step operation.
class ScriptedCar : public CarWorld {
 protected:
  ScriptedCar() {
    Log::SetStderr(false);
    Floor();
    car = Car();
    car->thisRigid->isKinematic = true;
    car->SpawnVehicle();
    GameObject* runnerObject = GameObject::Create("EnemyRunner");
    holder = runnerObject->AddComponent<StandaloneProgram>();
    code = runnerObject->AddComponent<StandaloneCarCode>();
    code->vehicle = &car->gameObject();
    code->controller = car;
    code->carProgram = holder;
    code->ResetProgram();
  }

  /// One physics step of the run, then the scripted car's per-step call.
  void Call() {
    Physics::Simulate(*world, kStep);
    code->PhysicsUpdate();
  }

  VehicleController2* car = nullptr;
  StandaloneProgram* holder = nullptr;
  StandaloneCarCode* code = nullptr;
};

TEST_F(ScriptedCar, StartDelayIsTenStepsOfPointZeroTwo) {
  Call();
  EXPECT_TRUE(code->spawned);
  EXPECT_EQ(code->wantedSteps, 10);
  EXPECT_EQ(code->currentStepCount, 0);  // the delay is counted from the next call
}

struct FirstActCase {
  float amount;
  bool drives;  // forward speed appears in the step after the command became current
};

class FirstCommand : public ScriptedCar, public ::testing::WithParamInterface<FirstActCase> {};

TEST_P(FirstCommand, BecomesCurrentInEleventhCallAndActsFromTheTwelfthStep) {
  holder->carCode = {CarProgram{kThrottle, GetParam().amount, 1.0f, 0}};
  for (int call = 1; call <= 10; ++call) {
    Call();
    ASSERT_EQ(code->currentCommand, 0) << "call " << call;
    ASSERT_EQ(car->throttle, 0.0f) << "call " << call;
    ASSERT_TRUE(car->thisRigid->isKinematic) << "call " << call;
  }
  Call();  // the 11th
  EXPECT_EQ(code->currentCommand, 1);
  EXPECT_EQ(car->throttle, GetParam().amount);
  EXPECT_FALSE(car->thisRigid->isKinematic);
  EXPECT_EQ(car->thisRigid->collisionDetectionMode, CollisionDetectionMode::ContinuousDynamic);
  EXPECT_EQ(code->wantedSteps, 50);
  // Held until now: the 11th step left it standing.
  EXPECT_EQ(car->thisRigid->Velocity(), glm::vec3(0.0f));
  Call();  // the 12th step is the first the command's forces act in
  const float forward = car->thisRigid->Velocity().z;
  if (GetParam().drives) {
    EXPECT_GT(forward, 0.05f);
  } else {
    EXPECT_NEAR(forward, 0.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Amounts, FirstCommand,
                         ::testing::Values(FirstActCase{1.0f, true}, FirstActCase{0.0f, false}));

// Which control each call leaves set: a command of t seconds is current for round(t / 0.02)
// calls, at least one.
TEST_F(ScriptedCar, CommandsLastTheirRoundedStepsAndThenAllControlsAreZero) {
  holder->carCode = {CarProgram{kThrottle, 1.0f, 1.0f, 0}, CarProgram{kBrake, 0.5f, 0.5f, 2},
                     CarProgram{kSteering, -0.7f, 0.01f, 1}};
  struct Span {
    int first, last;
    float throttle, brake, steering;
  };
  const Span spans[] = {{1, 10, 0, 0, 0},
                        {11, 60, 1.0f, 0, 0},     // 1 s: 50 steps
                        {61, 85, 0, 0.5f, 0},     // 0.5 s: 25 steps
                        {86, 86, 0, 0, -0.7f},    // too short to round to a step: one
                        {87, 140, 0, 0, 0}};
  for (const Span& span : spans) {
    for (int call = span.first; call <= span.last; ++call) {
      Call();
      ASSERT_EQ(car->throttle, span.throttle) << "call " << call;
      ASSERT_EQ(car->brake, span.brake) << "call " << call;
      ASSERT_EQ(car->steering, span.steering) << "call " << call;
    }
  }
  EXPECT_EQ(code->currentCommand, 3);
}

TEST_F(ScriptedCar, UnknownCommandTypeDrivesNothingForItsSteps) {
  holder->carCode = {CarProgram{7, 1.0f, 0.1f, 0}, CarProgram{kThrottle, 0.4f, 1.0f, 0}};
  for (int call = 1; call <= 15; ++call) {
    Call();
    ASSERT_EQ(car->throttle + car->brake + car->steering, 0.0f) << "call " << call;
  }
  EXPECT_EQ(code->currentCommand, 1);
  EXPECT_FALSE(car->thisRigid->isKinematic);  // the hold ends with any first command
  Call();
  EXPECT_EQ(car->throttle, 0.4f);
}

class WithoutCommands : public ScriptedCar, public ::testing::WithParamInterface<bool> {};

TEST_P(WithoutCommands, CarNeverLeavesItsKinematicHold) {
  if (GetParam()) code->carProgram = nullptr;  // no holder at all, else an empty one
  const glm::vec3 start = car->transform().Position();
  for (int call = 0; call < 150; ++call) Call();
  EXPECT_TRUE(code->spawned);
  EXPECT_TRUE(car->thisRigid->isKinematic);
  EXPECT_EQ(car->transform().Position(), start);
  EXPECT_EQ(car->throttle + car->brake + car->steering, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EmptyOrMissing, WithoutCommands, ::testing::Bool());

TEST_F(ScriptedCar, StoppedCarTakesNoFurtherCommandAndItsControlsStayZero) {
  holder->carCode = {CarProgram{kThrottle, 1.0f, 0.5f, 0}, CarProgram{kSteering, 1.0f, 0.5f, 1}};
  for (int call = 0; call < 20; ++call) Call();
  ASSERT_EQ(car->throttle, 1.0f);
  code->disable = true;
  Call();
  EXPECT_EQ(car->throttle, 0.0f);
  for (int call = 0; call < 100; ++call) {
    Call();
    ASSERT_EQ(car->throttle + car->brake + car->steering, 0.0f);
  }
  EXPECT_EQ(code->currentCommand, 1);
}

TEST_F(ScriptedCar, ResetProgramReturnsToWaitingAndRestartsTheDelay) {
  holder->carCode = {CarProgram{kThrottle, 1.0f, 1.0f, 0}};
  for (int call = 0; call < 30; ++call) Call();
  code->disable = true;
  code->ResetProgram();
  EXPECT_FALSE(code->spawned);
  EXPECT_FALSE(code->disable);
  EXPECT_EQ(code->currentCommand, 0);
  EXPECT_EQ(code->currentStepCount, 0);
  Call();
  EXPECT_TRUE(code->spawned);
  for (int call = 2; call <= 10; ++call) Call();
  EXPECT_EQ(code->currentCommand, 0);
  Call();
  EXPECT_EQ(code->currentCommand, 1);
}

TEST_F(ScriptedCar, StartLogsAndRunnerIsCallableByName) {
  LogCapture log;
  ASSERT_TRUE(code->HasOperation("PhysicsUpdate"));
  Physics::Simulate(*world, kStep);
  EXPECT_TRUE(code->SendMessage("PhysicsUpdate"));
  EXPECT_TRUE(code->spawned);
  EXPECT_EQ(log.Count(LogLevel::Info, "starting program"), 1);
}

// The stopper: only a collider tagged "Vehicle" stops the scripted car.
struct StopperCase {
  const char* tag;
  bool stops;
};

class Stopper : public ScriptedCar, public ::testing::WithParamInterface<StopperCase> {};

TEST_P(Stopper, StopsTheScriptedCarOnlyForAVehicle) {
  GameObject* bumper = GameObject::Create("Bumper");
  bumper->transform().SetPosition({20, 0.5f, 0});
  bumper->AddComponent<BoxCollider>()->size = {2, 1, 2};
  bumper->AddComponent<StandaloneStopper>()->carCode = code;
  GameObject* faller = GameObject::Create("Faller");
  faller->tag = GetParam().tag;
  faller->transform().SetPosition({20, 2.0f, 0});
  faller->AddComponent<RigidBody>();
  faller->AddComponent<BoxCollider>();
  bool touched = false;
  for (int step = 0; step < 60; ++step) {
    Physics::Simulate(*world, kStep);
    touched = touched || faller->transform().Position().y < 1.6f;
  }
  ASSERT_TRUE(touched);
  EXPECT_EQ(code->disable, GetParam().stops);
}

INSTANTIATE_TEST_SUITE_P(Tags, Stopper,
                         ::testing::Values(StopperCase{"Vehicle", true}, StopperCase{"Untagged", false},
                                           StopperCase{"Body", false}, StopperCase{"vehicle", false}));

TEST_F(ScriptedCar, SpawnVehicleActivatesTheCarAndBuildsTheProgramsVehicle) {
  // A second, unspawned car on an inactive object.
  VehicleController2* other = Car({10, 0, 0});
  VehicleData second = other->vehicles[0];
  second.name = "Second";
  other->vehicles.push_back(second);
  other->gameObject().SetActive(false);
  holder->vehicleSelection = 1;
  code->vehicle = &other->gameObject();
  code->controller = other;
  code->SpawnVehicle();
  EXPECT_TRUE(other->gameObject().ActiveSelf());
  EXPECT_EQ(other->selectedVehicle, 1);
  EXPECT_TRUE(other->spawned);
}

}  // namespace
}  // namespace voltrix::test
